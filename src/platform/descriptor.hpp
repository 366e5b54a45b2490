#pragma once
// Writing to a file opened as a C library descriptor (the updater's package file).
#include <expected>
#include <string>
#include <string_view>

namespace quorix::platform {

// Writes every byte, resuming after interruptions; the system's text on failure.
std::expected<void, std::string> write_all(int descriptor, std::string_view bytes);

}  // namespace quorix::platform
