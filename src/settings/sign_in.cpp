/*
 * Stores the machine token, sealed with the platform's data protection, and the cached session in
 * the data folder. The session file's first line is a hex HMAC of the JSON after it, keyed by the
 * machine identifier. Writes create the folder first and go through files::write_atomic, and
 * deletes ignore errors. open_sealed_session recomputes the seal over exactly the bytes after the
 * first newline, which is the layout write_cached_session produces.
 */
#include "settings/sign_in.hpp"

#include <filesystem>

#include "base/text.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"
#include "platform/data_protection.hpp"
#include "platform/hmac.hpp"
#include "settings/identity.hpp"

namespace quorix::settings {

namespace fs = std::filesystem;

namespace {
fs::path token_file() { return folders::data_folder() / "machine_token.txt"; }
fs::path cache_file() { return folders::data_folder() / "session_cache.bin"; }
fs::path legacy_cache_file() { return folders::data_folder() / "session_cache.json"; }
}  // namespace

std::optional<std::string> read_machine_token() {
  auto bytes = files::read(token_file());
  if (!bytes) return std::nullopt;
  auto plain = platform::data_protection::unprotect(*bytes);
  // A token file written in plain text by an older version stays readable.
  std::string token = text::trimmed(plain ? *plain : text::utf8_lossy(*bytes));
  // A file holding only whitespace counts as no token.
  if (token.empty()) return std::nullopt;
  return token;
}

std::expected<void, std::string> write_machine_token(const std::string& token) {
  if (auto made = files::ensure_folder(folders::data_folder()); !made) return made;
  auto sealed = platform::data_protection::protect(token);
  // If sealing fails, the function returns before writing, so the old token file stays.
  if (!sealed) return std::unexpected(sealed.error());
  return files::write_atomic(token_file(), *sealed);
}

void delete_machine_token() {
  std::error_code ec;
  fs::remove(token_file(), ec);
}

std::string session_seal(std::string_view json, std::string_view machine_id) {
  const auto mac = platform::hmac_sha256(machine_id, json);
  return text::to_hex(mac.data(), mac.size());
}

std::optional<std::string> open_sealed_session(std::string_view content, std::string_view machine_id) {
  if (text::trim(content).empty()) return std::nullopt;
  auto nl = content.find('\n');
  if (nl == std::string_view::npos) return std::nullopt;
  auto seal = text::trim(content.substr(0, nl));
  // The body is hashed untrimmed because the writer sealed exactly these bytes; only the seal line
  // is trimmed.
  auto body = content.substr(nl + 1);
  auto expected = session_seal(body, machine_id);
  // A constant-time comparison keeps the time taken from showing how much of a given seal was
  // right.
  if (!platform::equal_in_constant_time(seal, expected)) return std::nullopt;
  return text::trimmed(body);
}

std::optional<std::string> read_cached_session() {
  auto content = files::read(cache_file());
  if (!content || text::trim(*content).empty()) return std::nullopt;
  return open_sealed_session(*content, get_machine_id());
}

std::expected<void, std::string> write_cached_session(const std::string& json) {
  std::string content = session_seal(json, get_machine_id()) + "\n" + json;
  if (auto made = files::ensure_folder(folders::data_folder()); !made) return made;
  std::error_code ec;
  // Each sealed write removes the older JSON file, so it does not remain beside the sealed one.
  fs::remove(legacy_cache_file(), ec);
  return files::write_atomic(cache_file(), content);
}

void delete_cached_session() {
  std::error_code ec;
  fs::remove(cache_file(), ec);
  fs::remove(legacy_cache_file(), ec);
}

}  // namespace quorix::settings
