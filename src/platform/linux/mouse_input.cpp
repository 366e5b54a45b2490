#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <mutex>

#include "platform/mouse_input.hpp"

namespace quorix::platform::mouse_input {

namespace {

// One connection while the server lasts: opening a display per call would cost a round
// trip each time. Requests are flushed, never synchronised, so a call returns without
// waiting for the server.
struct Connection {
  std::mutex mutex;
  Display* display = nullptr;
  bool xtest = false;
  bool lost = false;
};

// Xlib ends the process when a connection breaks unless told otherwise: a display server
// that goes away (or a new one named by DISPLAY) must cost the launcher a missed move, not
// its life. The broken connection is dropped without a goodbye the server cannot hear.
void connection_lost(Display*, void* connection) { static_cast<Connection*>(connection)->lost = true; }

// Xlib's default handler exits before any connection's own exit handler is asked. This one
// returns, so that each connection's exit handler decides: ours drops the connection, and
// every other connection keeps Xlib's default, which ends the process as before.
int leave_it_to_the_connection(Display*) { return 0; }

Connection& connection() {
  static Connection c;
  return c;
}

bool open(Connection& c) {
  static std::once_flag handler;
  std::call_once(handler, [] { XSetIOErrorHandler(leave_it_to_the_connection); });
  c.display = XOpenDisplay(nullptr);
  if (!c.display) return false;
  XSetIOErrorExitHandler(c.display, connection_lost, &c);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  c.xtest = XTestQueryExtension(c.display, &event_base, &error_base, &major, &minor) == True;
  return true;
}

// A connection found broken is replaced at once and the request made again on the new one.
template <class F>
bool with_display(F&& body) {
  auto& c = connection();
  std::lock_guard lock(c.mutex);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!c.display && !open(c)) return false;
    if (!c.xtest) return false;
    body(c.display);
    XFlush(c.display);
    if (!c.lost) return true;
    c.display = nullptr;
    c.lost = false;
  }
  return false;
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
