#pragma once
// The SHA-256 a game's manifest announces for its archive, checked before anything of the
// archive is unpacked.
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::software {

// 64 hexadecimal digits, either case.
bool is_sha256_text(const std::string& text);

// The file's SHA-256 in lower-case hexadecimal; the system's text when it cannot be read.
std::expected<std::string, std::string> file_sha256(const std::filesystem::path& file);

// Nothing when the file's SHA-256 is `expected` (either case); otherwise the text telling
// what was expected and what came.
std::expected<void, std::string> check_sha256(const std::filesystem::path& file, const std::string& expected);

}  // namespace quorix::software
