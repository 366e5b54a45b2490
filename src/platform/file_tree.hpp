#pragma once
// Removing a folder with everything inside it, without ever leaving it through a link.
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::platform {

// Removes the folder at `path` and its whole content. A symbolic link, at `path` or
// anywhere below it, is removed as a link and never followed (on Windows: every reparse
// point, junctions included), so nothing outside the folder is touched.
//
// `path` is read lexically: trailing separators and "." parts name the same entry as the
// path without them, and ".." takes back the part before it. Links among the folders above
// the last part are followed as usual.
//
// The system's error text on failure: not found, or not a folder when `path` names a file.
std::expected<void, std::string> remove_tree(const std::filesystem::path& path);

}  // namespace quorix::platform
