#include "folders/folders.hpp"

#include <filesystem>

#include "core/env.hpp"

namespace quorix::folders {

namespace fs = std::filesystem;

bool check_folder_exists(const std::string& path) {
  const auto expanded = env::expand_percent_vars(path);
  if (!expanded) return false;
  std::error_code ec;
  return fs::exists(*expanded, ec) && !ec;
}

std::expected<void, std::string> remove_directory(const std::string& path) {
  const auto expanded = env::expand_percent_vars(path);
  if (!expanded) return std::unexpected(expanded.error());
  auto fail = [&](const std::string& why) {
    return std::unexpected("Impossible de supprimer " + *expanded + " : " + why);
  };
  // Listing the folder first gives the system's own text for a missing path or a file.
  std::error_code ec;
  { fs::directory_iterator probe(*expanded, ec); }
  if (ec) return fail(ec.message());
  fs::remove_all(*expanded, ec);
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace quorix::folders
