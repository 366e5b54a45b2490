#pragma once
// Giving a finished file its final name without ever replacing what already carries that
// name: a photo or a download that lands beside others must never overwrite one of them,
// even when another program takes the name between our look and our rename.
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::platform {

// Renames the file or folder `from` to `to` (same file system) in one step that fails when
// `to` exists, as a file, a folder (an empty one too) or a link. True when renamed, false
// when `to` was taken (nothing moved), the system's text on any other failure. On a Linux
// file system without the no-replace rename, a file is moved through a hard link and a
// folder is not moved at all.
std::expected<bool, std::string> rename_to_new_name(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quorix::platform
