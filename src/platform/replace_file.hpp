#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorix::platform {

// Writes the bytes to a new file in the target's folder, flushes it to the disk and
// renames it over the target. On failure the previous file is left whole, the new one is
// removed, and the system's error text is returned.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quorix::platform
