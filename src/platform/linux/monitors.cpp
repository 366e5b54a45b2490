#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/monitors.hpp"

namespace quorix::platform {

std::vector<Monitor> list_monitors() {
  std::vector<Monitor> out;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return out;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  for (int i = 0; monitors && i < count; ++i) {
    const auto& m = monitors[i];
    Monitor mon;
    if (char* name = m.name ? XGetAtomName(display, m.name) : nullptr) {
      mon.id = name;
      XFree(name);
    }
    mon.x = m.x;
    mon.y = m.y;
    mon.width = m.width;
    mon.height = m.height;
    mon.is_primary = m.primary != 0;
    out.push_back(std::move(mon));
  }
  if (monitors) XRRFreeMonitors(monitors);
  XCloseDisplay(display);
  return out;
}

}  // namespace quorix::platform
