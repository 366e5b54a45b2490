/*
 * Conversions between UTF-8, UTF-16 code units and their little-endian byte form; invalid UTF-8
 * becomes U+FFFD.
 */
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::utf16 {

std::u16string from_utf8(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::u16string_view units);

std::vector<std::uint8_t> to_le_bytes(std::u16string_view units);
std::u16string from_le_bytes(const std::uint8_t* data, std::size_t size);

}  // namespace quorix::utf16
