#pragma once
#include <expected>
#include <string>

#include "base/json.hpp"

namespace quorix::mouse {

// What the calibration remembers of the main window before it covers a monitor, to put the
// window back when it ends.
struct WindowState {
  int x = 0, y = 0, width = 0, height = 0;
  bool maximized = false;
  bool fullscreen = false;
  bool always_on_top = false;
};

ordered_json to_json(const WindowState& s);

std::expected<WindowState, std::string> read_window_state();

// Puts the main window back in this order: always-on-top, position and size, maximised, full
// screen. A size below 1 or above 100,000 pixels is refused before the window is touched.
std::expected<void, std::string> restore_window_state(const WindowState& s);

}  // namespace quorix::mouse
