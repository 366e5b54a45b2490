#pragma once
#include <string_view>

namespace quorix::log {

// One diagnostic line on standard error, prefixed "[Quorix] ". Never carries secrets.
void line(std::string_view message);

}  // namespace quorix::log
