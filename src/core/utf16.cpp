/*
 * Converts text between UTF-8, UTF-16 code units and their little-endian byte form. from_utf8
 * splits code points above U+FFFF into surrogate pairs and to_utf8 joins them back, so the two
 * undo each other for valid text. to_le_bytes and from_le_bytes store each unit as two bytes, low
 * byte first.
 */
#include "core/utf16.hpp"

#include "core/text.hpp"

namespace quorix::utf16 {

std::u16string from_utf8(std::string_view in) {
  // The decoder below reads as many continuation bytes as the lead byte announces, without
  // checking bounds or their form, so it relies on this cleaned copy holding only complete
  // sequences.
  std::string clean = text::utf8_lossy(in);
  std::u16string out;
  out.reserve(clean.size());
  const auto* s = reinterpret_cast<const unsigned char*>(clean.data());
  size_t i = 0, n = clean.size();
  while (i < n) {
    char32_t cp;
    unsigned char c = s[i];
    if (c < 0x80) {
      cp = c;
      i += 1;
    } else if (c < 0xE0) {
      cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      i += 2;
    } else if (c < 0xF0) {
      cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      i += 3;
    } else {
      cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      i += 4;
    }
    // Code points above the BMP become a surrogate pair: U+1F600 gives 0xF600 after subtracting
    // 0x10000, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 =
    // 0xDE00.
    if (cp >= 0x10000) {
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
  auto put = [&](char32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      // Two-byte form: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  };
  for (size_t i = 0; i < in.size(); ++i) {
    char16_t u = in[i];
    // A high surrogate joins the next unit only when that unit is a low surrogate. A lone half of
    // either kind becomes U+FFFD, so the output is always well-formed UTF-8.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      put(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(in[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      put(0xFFFD);
    } else {
      put(u);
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
  // An odd trailing byte is dropped: 5 bytes give 2 units.
  for (size_t i = 0; i + 1 < size; i += 2) out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  return out;
}

}  // namespace quorix::utf16
