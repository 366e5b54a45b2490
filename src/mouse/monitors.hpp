#pragma once
#include <expected>
#include <string>

#include "base/json.hpp"
#include "platform/monitors.hpp"

namespace quorix::mouse {

ordered_json to_json(const platform::Monitor& m);

// Puts the main window over a monitor's rectangle (full-screen calibration targets).
std::expected<void, std::string> cover_monitor(int x, int y, int w, int h);

}  // namespace quorix::mouse
