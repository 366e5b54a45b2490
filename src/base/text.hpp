#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quorix::text {

// Trims white space on both ends: ASCII's (space, tab, CR, LF, VT, FF), Unicode's other
// White_Space characters in UTF-8 (U+0085, U+00A0, U+2003, U+3000…) and the byte order
// mark U+FEFF.
std::string_view trim(std::string_view s);
std::string trimmed(std::string_view s);

bool iequals_ascii(std::string_view a, std::string_view b);

// Replaces every occurrence of `from` (non-empty) by `to`, left to right, without rescanning.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

std::vector<std::string_view> split_lines(std::string_view s);
std::string to_hex(const unsigned char* data, size_t size);

// Takes bytes as UTF-8, replacing invalid sequences with U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// The code points of bytes taken as UTF-8 (invalid sequences become U+FFFD).
std::u32string code_points(std::string_view utf8);
void append_utf8(std::string& out, char32_t cp);

}  // namespace quorix::text

