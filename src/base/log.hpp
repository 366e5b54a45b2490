#pragma once
#include <string_view>

namespace quorix::log {

// One diagnostic line on standard error, prefixed "[Quorix] ". Never carries secrets.
void line(std::string_view message);

// The same, prefixed "[Quorix][tag] ": traces that can be told apart from other lines.
void tagged(std::string_view tag, std::string_view message);

}  // namespace quorix::log
