#pragma once
#include <expected>
#include <string>

namespace quorix::folders {

// True when the expanded path names any existing file-system object; never fails (a path
// too long to expand names nothing).
bool check_folder_exists(const std::string& path);
// Deletes the expanded folder with all its content, never through a symbolic link (see
// platform::remove_tree); a path too long to expand is refused with the expansion's text.
std::expected<void, std::string> remove_directory(const std::string& path);

}  // namespace quorix::folders
