#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <mutex>

#include "platform/mouse_input.hpp"

namespace quorix::platform::mouse_input {

namespace {

// One connection for the life of the process: opening a display per call would cost a
// round trip each time. Requests are flushed, never synchronised, so a call returns
// without waiting for the server.
struct Connection {
  std::mutex mutex;
  Display* display = nullptr;
  bool xtest = false;
};

Connection& connection() {
  static Connection c;
  return c;
}

template <class F>
bool with_display(F&& body) {
  auto& c = connection();
  std::lock_guard lock(c.mutex);
  if (!c.display) {
    c.display = XOpenDisplay(nullptr);
    if (!c.display) return false;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    c.xtest = XTestQueryExtension(c.display, &event_base, &error_base, &major, &minor) == True;
  }
  if (!c.xtest) return false;
  body(c.display);
  XFlush(c.display);
  return true;
}

}  // namespace

bool move_cursor(int x, int y) {
  // Screen -1 is the screen the pointer is on; coordinates are the root window's.
  return with_display([&](Display* d) { XTestFakeMotionEvent(d, -1, x, y, CurrentTime); });
}

bool left_button(bool down) {
  return with_display([&](Display* d) { XTestFakeButtonEvent(d, Button1, down ? True : False, CurrentTime); });
}

std::optional<std::pair<int, int>> cursor_position() {
  std::optional<std::pair<int, int>> at;
  with_display([&](Display* d) {
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    if (XQueryPointer(d, DefaultRootWindow(d), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask))
      at.emplace(root_x, root_y);
  });
  return at;
}

}  // namespace quorix::platform::mouse_input
