#pragma once
// The system's Unicode character data, for lower-casing text.

namespace quorix::platform::case_mapping {

// The code point's simple lower-case mapping; the code point itself when it has none.
char32_t to_lower(char32_t c);
// Whether the code point is an upper- or lower-case letter.
bool is_cased(char32_t c);

}  // namespace quorix::platform::case_mapping
