#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/files.hpp"

namespace quorix::files {

// Replaces the file atomically: a temporary file in the same folder is written and
// flushed to disk, then renamed over the target. On any failure the previous file is
// left whole and the system's error text is returned.
std::expected<void, std::string> write_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quorix::files
