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

std::expected<void, std::string> ensure_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace quorix::files
