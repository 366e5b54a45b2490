#pragma once
#include <expected>
#include <string>

#include "bridge/table.hpp"

namespace quorix::mouse {

// Puts the main window over a monitor's rectangle (full-screen calibration targets).
std::expected<void, std::string> cover_monitor(int x, int y, int w, int h);

// list_monitors and cover_monitor
void register_window_commands(bridge::Table& table);

}  // namespace quorix::mouse
