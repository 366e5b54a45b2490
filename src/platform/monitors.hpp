#pragma once
#include <string>
#include <vector>

namespace quorix::platform {

// A monitor in virtual-screen coordinates (pixels).
struct Monitor {
  std::string id;  // the system's name of the monitor
  int x = 0, y = 0, width = 0, height = 0;
  bool is_primary = false;
};

// The monitors in the system's enumeration order; empty without a display.
std::vector<Monitor> list_monitors();

}  // namespace quorix::platform
