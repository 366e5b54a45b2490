/*
 * Reads the pointer, left-button clicks and window positions over an X connection of its own. The
 * display is held as void* and cast back by dpy. catch_clicks must run before clicks can count
 * anything. It maps a full-screen input-only window, and each call to clicks drains the queued
 * button events into the two running counters. centre_of walks the whole window tree from the root
 * to find a viewable window with the given title.
 */
#include "x_probe.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace quorix::test {

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }
}  // namespace

XProbe::XProbe(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (!display_) throw std::runtime_error("cannot open display " + display);
}

XProbe::~XProbe() { XCloseDisplay(dpy(display_)); }

std::pair<int, int> XProbe::pointer() {
  Display* d = dpy(display_);
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

bool XProbe::pointer_near(int x, int y) {
  const auto [px, py] = pointer();
  // One pixel of tolerance on each axis: for (100, 100), a pointer at (101, 99) passes but (102,
  // 100) fails.
  return std::abs(px - x) <= 1 && std::abs(py - y) <= 1;
}

void XProbe::catch_clicks() {
  Display* d = dpy(display_);
  XSetWindowAttributes a{};
  // With override-redirect the window manager neither moves nor decorates the catcher, so it
  // covers the screen exactly.
  a.override_redirect = True;
  a.event_mask = ButtonPressMask | ButtonReleaseMask;
  const int screen = DefaultScreen(d);
  // An InputOnly window draws nothing but still receives the button events across the whole
  // screen.
  catcher_ = XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                           static_cast<unsigned>(DisplayHeight(d, screen)), 0, CopyFromParent, InputOnly,
                           CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
  XMapRaised(d, catcher_);
  // Waits until the server has handled the map request, so clicks sent next land on the catcher.
  XSync(d, False);
}

std::pair<int, int> XProbe::clicks() {
  Display* d = dpy(display_);
  // XSync makes the events the server has already sent reach the local queue before XPending
  // counts them.
  XSync(d, False);
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ButtonPress && e.xbutton.button == Button1) ++presses_;
    if (e.type == ButtonRelease && e.xbutton.button == Button1) ++releases_;
  }
  return {presses_, releases_};
}

std::optional<std::pair<int, int>> XProbe::centre_of(const std::string& title) {
  Display* d = dpy(display_);
  // Depth-first walk using an explicit stack, starting at the root window.
  std::vector<Window> pending = {DefaultRootWindow(d)};
  while (!pending.empty()) {
    const Window w = pending.back();
    pending.pop_back();
    char* name = nullptr;
    const bool named = XFetchName(d, w, &name) && name && title == name;
    if (name) XFree(name);
    XWindowAttributes attrs{};
    // A window with a matching title that is not viewable is passed over, and the search goes on
    // to its children and other windows.
    if (named && XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable) {
      int x = 0, y = 0;
      Window child = 0;
      // The window's origin is converted to root coordinates, then half its size is added: a
      // 200x100 window at (10, 20) gives (110, 70).
      XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
      return std::make_pair(x + attrs.width / 2, y + attrs.height / 2);
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
      pending.insert(pending.end(), children, children + count);
      if (children) XFree(children);
    }
  }
  return std::nullopt;
}

}  // namespace quorix::test
