/*
 * Runs a window manager on a private X server and lets tests inspect and act on its windows
 * through Xlib. The constructor needs Xvfb, opens one display connection, starts openbox and waits
 * until it announces itself on the root window. Every later query goes through that connection,
 * kept as an untyped pointer and cast back by D. Window requests go to the root window as EWMH
 * client messages for the manager to carry out, and keys are faked through XTest.
 */
#include "desktop.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace quorix::test {

namespace {

Display* D(void* p) { return static_cast<Display*>(p); }

// The child gets DISPLAY set and its output sent to /dev/null; 127 is its exit status when exec
// fails.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("DISPLAY", display.c_str(), 1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// 200 tries 25 ms apart, about 5 s in all.
bool wait_for(const std::function<bool()>& ok) {
  for (int i = 0; i < 200; ++i) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

std::string text_property(Display* d, Window w, const char* name, Atom type) {
  Atom prop = XInternAtom(d, name, False), actual;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  // The length 1024 counts 32-bit units, so at most 4096 bytes are read; a missing property gives
  // an empty string.
  if (XGetWindowProperty(d, w, prop, 0, 1024, False, type, &actual, &format, &n, &after, &data) != Success || !data)
    return "";
  std::string s(reinterpret_cast<char*>(data), n);
  XFree(data);
  return s;
}

void client_message(Display* d, Window w, const char* type, long a0, long a1, long a2) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, type, False);
  ev.xclient.format = 32;
  // In EWMH terms, for _NET_WM_STATE the first long is the action (0 remove, 1 add) and the next
  // two are the states; for _NET_CLOSE_WINDOW they are a time and the request's source.
  ev.xclient.data.l[0] = a0;
  ev.xclient.data.l[1] = a1;
  ev.xclient.data.l[2] = a2;
  ev.xclient.data.l[3] = 1;
  // Sent to the root window with the substructure masks, so the window manager rather than the
  // client receives it.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XFlush(d);
}

}  // namespace

Desktop::Desktop() {
  if (!xvfb_.available()) throw std::runtime_error("Xvfb is not installed");
  display_ = xvfb_.display();
  // Windows come and go while the tests look at them: a vanished window is not an error.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  dpy_ = XOpenDisplay(display_.c_str());
  if (!dpy_) throw std::runtime_error("cannot open " + display_);
  wm_ = spawn({"openbox", "--sm-disable"}, display_);
  Display* d = D(dpy_);
  // openbox is ready once the root window's _NET_SUPPORTING_WM_CHECK holds one window; if that
  // does not happen within about 5 s the constructor throws.
  bool managed = wait_for([&] {
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), actual;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &actual, &format, &n,
                                    &after, &data) == Success &&
                 data && n == 1;
    if (data) XFree(data);
    return found;
  });
  if (!managed) throw std::runtime_error("openbox did not start");
}

// The display connection is closed before openbox is stopped and reaped.
Desktop::~Desktop() {
  if (dpy_) XCloseDisplay(D(dpy_));
  if (wm_ > 0) {
    ::kill(wm_, SIGTERM);
    ::waitpid(wm_, nullptr, 0);
  }
}

std::optional<unsigned long> Desktop::find_window(const std::string& title) const {
  Display* d = D(dpy_);
  std::optional<unsigned long> found;
  // Searches depth-first from the root, matching _NET_WM_NAME in UTF-8, then WM_NAME as a plain
  // string. The first match in tree order wins, which may be a client window inside the manager's
  // frame.
  std::function<void(Window)> walk = [&](Window w) {
    if (found) return;
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (text_property(d, w, "_NET_WM_NAME", utf8) == title || text_property(d, w, "WM_NAME", XA_STRING) == title) {
      found = w;
      return;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
    for (unsigned i = 0; i < n && !found; ++i) walk(children[i]);
    if (children) XFree(children);
  };
  walk(DefaultRootWindow(d));
  return found;
}

bool Desktop::is_viewable(unsigned long w) const {
  XWindowAttributes a{};
  return XGetWindowAttributes(D(dpy_), w, &a) && a.map_state == IsViewable;
}

std::pair<int, int> Desktop::size(unsigned long w) const {
  XWindowAttributes a{};
  // For a vanished window the zeroed attributes give {0, 0}.
  XGetWindowAttributes(D(dpy_), w, &a);
  return {a.width, a.height};
}

std::pair<int, int> Desktop::position(unsigned long w) const {
  Display* d = D(dpy_);
  int x = 0, y = 0;
  Window child;
  // The window's origin in root coordinates, including the offsets of every parent such as the
  // manager's frame.
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y};
}

std::vector<std::string> Desktop::wm_state(unsigned long w) const {
  Display* d = D(dpy_);
  std::vector<std::string> out;
  Atom prop = XInternAtom(d, "_NET_WM_STATE", False), actual;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  // Reads at most 64 atoms, each turned into its name, such as _NET_WM_STATE_FULLSCREEN.
  if (XGetWindowProperty(d, w, prop, 0, 64, False, XA_ATOM, &actual, &format, &n, &after, &data) == Success && data) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < n; ++i) {
      char* name = XGetAtomName(d, atoms[i]);
      out.emplace_back(name);
      XFree(name);
    }
    XFree(data);
  }
  return out;
}

int Desktop::input_rectangles(unsigned long w) const {
  int count = 0, ordering = 0;
  // The number of rectangles in the window's input shape; 0 when the call returns none.
  XRectangle* rects = XShapeGetRectangles(D(dpy_), w, ShapeInput, &count, &ordering);
  if (rects) XFree(rects);
  return count;
}

void Desktop::request_close(unsigned long w) const {
  client_message(D(dpy_), w, "_NET_CLOSE_WINDOW", CurrentTime, 2, 0);
}

void Desktop::request_maximize(unsigned long w) const {
  Display* d = D(dpy_);
  // Action 1 adds both maximized states in one message.
  client_message(d, w, "_NET_WM_STATE", 1, static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                 static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)));
}

void Desktop::request_fullscreen(unsigned long w, bool on) const {
  Display* d = D(dpy_);
  // Passing on as false sends action 0, which removes full screen.
  client_message(d, w, "_NET_WM_STATE", on ? 1 : 0,
                 static_cast<long>(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False)), 0);
}

void Desktop::press_keys(const std::vector<std::string>& keysyms) const {
  Display* d = D(dpy_);
  std::vector<KeyCode> codes;
  // Every key is pressed in order and released in reverse, so {"Control_L", "q"} gives a Control-q
  // chord.
  for (const auto& k : keysyms) codes.push_back(XKeysymToKeycode(d, XStringToKeysym(k.c_str())));
  for (auto c : codes) XTestFakeKeyEvent(d, c, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XFlush(d);
}

}  // namespace quorix::test
