#pragma once
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace quorix::files {

// Whole file as bytes; nullopt when absent or unreadable.
std::optional<std::string> read(const std::filesystem::path& path);

// As read, and nullopt as well when the file holds more than `max_bytes`, which are the most
// it reads (a file that grows while read, or a device without end, included).
std::optional<std::string> read_bounded(const std::filesystem::path& path, std::size_t max_bytes);

// Creates the folder and its missing parents; the system's error text on failure.
std::expected<void, std::string> ensure_folder(const std::filesystem::path& folder);

// The operating system's text for an error number.
std::string system_error_text(int err);

}  // namespace quorix::files
