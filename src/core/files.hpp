#pragma once
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::files {

// Whole file as bytes; nullopt when absent or unreadable.
std::optional<std::string> read(const std::filesystem::path& path);

// Replaces the file atomically: a temporary file in the same folder is written and
// flushed to disk, then renamed over the target. On any failure the previous file is
// left whole and the system's error text is returned.
std::expected<void, std::string> write_atomic(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder and its missing parents; the system's error text on failure.
std::expected<void, std::string> ensure_folder(const std::filesystem::path& folder);

// The operating system's text for an error number.
std::string system_error_text(int err);

}  // namespace quorix::files
