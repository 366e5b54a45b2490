#pragma once
#include <expected>
#include <string>

namespace quorix::folders {

// True when the expanded path names any existing file-system object; never fails.
bool check_folder_exists(const std::string& path);
// Deletes the expanded folder with all its content.
std::expected<void, std::string> remove_directory(const std::string& path);

}  // namespace quorix::folders
