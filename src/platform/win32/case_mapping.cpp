// Windows' invariant-locale case data, through the UTF-16 form of the code point so
// characters beyond the Basic Multilingual Plane are covered too.
#include "platform/case_mapping.hpp"

#include <windows.h>

#include <string>

namespace quorix::platform::case_mapping {

namespace {

// Encodes a code point as UTF-16: one unit below 0x10000, otherwise a surrogate pair, e.g. 0x1F600
// gives 0xD83D 0xDE00.
std::wstring units_of(char32_t c) {
  if (c < 0x10000) return std::wstring(1, static_cast<wchar_t>(c));
  c -= 0x10000;
  return {static_cast<wchar_t>(0xD800 + (c >> 10)), static_cast<wchar_t>(0xDC00 + (c & 0x3FF))};
}

}  // namespace

char32_t to_lower(char32_t c) {
  // Values beyond Unicode and lone surrogates come back unchanged, so units_of only sees valid
  // scalar values.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return c;
  const std::wstring in = units_of(c);
  wchar_t out[2] = {};
  const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in.data(), static_cast<int>(in.size()), out, 2,
                                nullptr, nullptr, 0);
  // A mapping is taken only when it keeps the same unit count; a change of length or a failed call
  // leaves the character as it was.
  if (n == 1 && in.size() == 1) return out[0];
  if (n == 2 && in.size() == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
    return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (static_cast<char32_t>(out[1]) - 0xDC00);
  return c;
}

bool is_cased(char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  const std::wstring in = units_of(c);
  WORD types[2] = {};
  if (!::GetStringTypeW(CT_CTYPE1, in.data(), static_cast<int>(in.size()), types)) return false;
  // True when the system marks the character as upper or lower case; a failed call counts as
  // uncased.
  return (types[0] & (C1_UPPER | C1_LOWER)) != 0;
}

}  // namespace quorix::platform::case_mapping
