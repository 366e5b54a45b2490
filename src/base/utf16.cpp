/*
 * Converts between UTF-8 strings and UTF-16 code units, and between code units and little-endian
 * bytes. from_utf8 decodes through text::code_points, so invalid UTF-8 arrives here already as
 * U+FFFD.
 */
#include "base/utf16.hpp"

#include "base/text.hpp"

namespace quorix::utf16 {

std::u16string from_utf8(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (char32_t cp : text::code_points(in)) {
    if (cp >= 0x10000) {
      // U+1F600 minus 0x10000 is 0xF600; its top ten bits give D83D and its low ten bits give
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string to_utf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char16_t u = in[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      text::append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(in[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      text::append_utf8(out, 0xFFFD);
    } else {
      text::append_utf8(out, u);
    }
  }
  return out;
}

std::vector<std::uint8_t> to_le_bytes(std::u16string_view units) {
  std::vector<std::uint8_t> out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

std::u16string from_le_bytes(const std::uint8_t* data, std::size_t size) {
  std::u16string out;
  out.reserve(size / 2);
  // An odd final byte is dropped, since the i + 1 < size test stops before it.
  for (size_t i = 0; i + 1 < size; i += 2) out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  return out;
}

}  // namespace quorix::utf16
