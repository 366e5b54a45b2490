/*
 * Small filesystem helpers for whole and bounded reads into a string, folder creation, and the
 * system's text for an error number. Each reports failure as an empty or unexpected value rather
 * than a throw.
 */
#include "base/files.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace quorix::files {

std::string system_error_text(int err) { return std::system_category().message(err); }

std::optional<std::string> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(buf).str();
}

std::optional<std::string> read_bounded(const std::filesystem::path& path, std::size_t max_bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char chunk[64 * 1024];
  // The loop stops once more than max_bytes are held, so at most one chunk past the bound is read;
  // with max_bytes 100, a 200-byte file is read whole and then refused.
  while (text.size() <= max_bytes && in.read(chunk, sizeof chunk).gcount() > 0)
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad() || text.size() > max_bytes) return std::nullopt;
  return text;
}

std::expected<void, std::string> ensure_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace quorix::files
