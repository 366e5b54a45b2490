#pragma once
// Names of delivered photos: what the camera calls a file is outside input, and a photo
// already in the save folder is never replaced.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::camera {

// The most numbered copies a name gets (`<stem>_1` … `<stem>_999`).
inline constexpr int max_copy_number = 999;

// The camera's name field (up to its first zero byte, at most `size` bytes), taken as
// UTF-8 and reduced to its last component: nothing before a '/', '\' or ':' survives, and
// "." or ".." is no name. Control characters and line breaks become '_'. Empty when
// nothing usable remains.
std::string camera_file_name(const char* field, std::size_t size);

// `name` for n = 0, else `<stem>_<n>.<extension>`, the stem and extension split at the last
// dot the way a file-system path splits them (no dot, or only a leading one: no extension).
std::string numbered_name(std::string_view name, int n);

}  // namespace quorix::camera
