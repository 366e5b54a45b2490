/*
 * Computes a file's SHA-256 by streaming it through platform::Sha256 in 1 MiB blocks and turning
 * the digest into lower-case hexadecimal. check_sha256 compares that text with the expected value
 * lowercased the same way. Read failures and mismatches come back as text for the caller to
 * report.
 */
#include "software/checksum.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <vector>

#include "base/files.hpp"
#include "platform/sha256.hpp"
#include "software/install_messages.hpp"

namespace quorix::software {

namespace {

constexpr std::size_t block_bytes = 1 << 20;

std::string ascii_lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return text;
}

}  // namespace

bool is_sha256_text(const std::string& text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

std::expected<std::string, std::string> file_sha256(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(files::system_error_text(errno));
  platform::Sha256 hash;
  std::vector<char> block(block_bytes);
  // The last read may be short or empty. gcount gives what was actually read, eof then ends the
  // loop, and only bad() counts as a read error.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    hash.update(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) return std::unexpected(files::system_error_text(errno));
  std::string hex;
  for (std::uint8_t b : hash.finish()) {
    // Each byte becomes two digits, high nibble first, so 0xA3 gives "a3".
    hex.push_back("0123456789abcdef"[b >> 4]);
    hex.push_back("0123456789abcdef"[b & 15]);
  }
  return hex;
}

std::expected<void, std::string> check_sha256(const std::filesystem::path& file, const std::string& expected) {
  const auto actual = file_sha256(file);
  if (!actual) return std::unexpected(actual.error());
  // Only the expected value needs lowercasing, since file_sha256 already yields lower case. Its
  // form is not checked here; is_sha256_text does that on its own.
  if (*actual == ascii_lower(expected)) return {};
  return std::unexpected(messages::checksum_mismatch + file.filename().string() + messages::checksum_expected +
                         ascii_lower(expected) + messages::checksum_got + *actual +
                         messages::checksum_nothing_installed);
}

}  // namespace quorix::software
