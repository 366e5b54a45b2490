#pragma once
#include <string>
#include <string_view>

namespace quorix::text {

// Full Unicode lower-casing of UTF-8 text (invalid bytes become U+FFFD), including the
// context rules that lower-case a dotted capital I to "i" + combining dot and a final
// capital sigma to "ς".
std::string to_lower_unicode(std::string_view utf8);

}  // namespace quorix::text
