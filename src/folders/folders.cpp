#include "folders/folders.hpp"

#include <filesystem>

#include "core/env.hpp"
#include "folders/messages.hpp"
#include "platform/file_tree.hpp"

namespace quorix::folders {

namespace fs = std::filesystem;

bool check_folder_exists(const std::string& path) {
  const auto expanded = env::expand_percent_vars(path);
  if (!expanded) return false;
  std::error_code ec;
  // UTF-8 made explicit: on Windows a path from a plain string is read in the ANSI code page.
  return fs::exists(fs::path(std::u8string(expanded->begin(), expanded->end())), ec) && !ec;
}

std::expected<void, std::string> remove_directory(const std::string& path) {
  const auto expanded = env::expand_percent_vars(path);
  if (!expanded) return std::unexpected(expanded.error());
  if (auto removed = platform::remove_tree(*expanded); !removed)
    return std::unexpected(messages::cannot_remove + *expanded + " : " + removed.error());
  return {};
}

}  // namespace quorix::folders
