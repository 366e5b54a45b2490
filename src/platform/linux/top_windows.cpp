// X11 implementation. Each call opens its own connection to the display named by
// DISPLAY, so any thread may call it and nothing is shared with the desktop shell's
// connection. Windows of other programs can vanish at any moment: errors raised on our
// connections are dropped, errors on other connections go to the previous handler.
#include "platform/top_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>
#include <mutex>
#include <optional>

namespace quorix::platform::top_windows {

namespace {

thread_local int own_calls = 0;
XErrorHandler previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
  if (own_calls > 0) return 0;
  return previous_handler ? previous_handler(display, event) : 0;
}

class Connection {
 public:
  Connection() {
    static std::once_flag once;
    std::call_once(once, [] { previous_handler = XSetErrorHandler(on_x_error); });
    ++own_calls;
    display_ = XOpenDisplay(nullptr);
  }
  ~Connection() {
    if (display_) {
      XSync(display_, False);
      XCloseDisplay(display_);
    }
    --own_calls;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  explicit operator bool() const { return display_ != nullptr; }
  Display* get() const { return display_; }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

 private:
  Display* display_ = nullptr;
};

struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  ~Property() {
    if (data) XFree(data);
  }
};

bool read_property(const Connection& x, Window w, Atom name, Property& out) {
  unsigned long after = 0;
  return XGetWindowProperty(x.get(), w, name, 0, 1 << 16, False, AnyPropertyType, &out.type, &out.format, &out.count,
                            &after, &out.data) == Success &&
         out.type != None;
}

std::string latin1_to_utf8(const unsigned char* s, unsigned long n) {
  std::string out;
  for (unsigned long i = 0; i < n; ++i) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string title_of(const Connection& x, Window w) {
  {
    Property p;
    if (read_property(x, w, x.atom("_NET_WM_NAME"), p) && p.format == 8 && p.type == x.atom("UTF8_STRING"))
      return std::string(reinterpret_cast<char*>(p.data), p.count);
  }
  XTextProperty tp{};
  if (!XGetWMName(x.get(), w, &tp) || !tp.value) return {};
  std::string out;
  if (tp.encoding == XA_STRING) {
    out = latin1_to_utf8(tp.value, tp.nitems);
  } else if (tp.encoding == x.atom("UTF8_STRING")) {
    out.assign(reinterpret_cast<char*>(tp.value), tp.nitems);
  } else {
    char** list = nullptr;
    int n = 0;
    if (Xutf8TextPropertyToTextList(x.get(), &tp, &list, &n) >= Success && list) {
      if (n > 0 && list[0]) out = list[0];
      XFreeStringList(list);
    }
  }
  XFree(tp.value);
  return out;
}

std::string program_of(const Connection& x, Window w) {
  Property p;
  if (!read_property(x, w, x.atom("_NET_WM_PID"), p) || p.format != 32 || p.count < 1) return {};
  const long pid = reinterpret_cast<long*>(p.data)[0];
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return ec ? std::string() : exe.string();
}

bool has_wm_state(const Connection& x, Window w) {
  Property p;
  return read_property(x, w, x.atom("WM_STATE"), p);
}

// Under a window manager a program's window sits inside a frame; the program's own
// window is the one carrying WM_STATE. Without a manager the root's child is the window.
std::optional<Window> client_below(const Connection& x, Window w, int depth) {
  if (has_wm_state(x, w)) return w;
  if (depth == 0) return std::nullopt;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x.get(), w, &root, &parent, &children, &n)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = n; i-- > 0 && !found;) found = client_below(x, children[i], depth - 1);
  if (children) XFree(children);
  return found;
}

bool exists(const Connection& x, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(x.get(), w, &a) != 0;
}

}  // namespace

std::vector<TopWindow> enumerate() {
  std::vector<TopWindow> out;
  Connection x;
  if (!x) return out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x.get(), DefaultRootWindow(x.get()), &root, &parent, &children, &n)) return out;
  // XQueryTree lists bottom to top; report topmost first.
  for (unsigned int i = n; i-- > 0;) {
    const Window w = client_below(x, children[i], 3).value_or(children[i]);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x.get(), w, &a)) continue;
    out.push_back({static_cast<WindowId>(w), title_of(x, w), program_of(x, w), a.map_state != IsUnmapped});
  }
  if (children) XFree(children);
  return out;
}

bool show(WindowId id) {
  Connection x;
  const auto w = static_cast<Window>(id);
  if (!x || !exists(x, w)) return false;
  XMapRaised(x.get(), w);
  XSync(x.get(), False);
  return true;
}

bool hide(WindowId id) {
  Connection x;
  const auto w = static_cast<Window>(id);
  if (!x || !exists(x, w)) return false;
  // Withdrawing (unmap plus the synthetic notice a window manager expects) hides the
  // window whether or not a manager runs.
  XWithdrawWindow(x.get(), w, DefaultScreen(x.get()));
  XSync(x.get(), False);
  return true;
}

bool bring_to_foreground(WindowId id) {
  Connection x;
  const auto w = static_cast<Window>(id);
  if (!x || !exists(x, w)) return false;
  XRaiseWindow(x.get(), w);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = x.atom("_NET_ACTIVE_WINDOW");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // a request on the user's behalf
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x.get(), DefaultRootWindow(x.get()), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XWindowAttributes a{};
  if (XGetWindowAttributes(x.get(), w, &a) && a.map_state == IsViewable)
    XSetInputFocus(x.get(), w, RevertToParent, CurrentTime);
  XSync(x.get(), False);
  return true;
}

}  // namespace quorix::platform::top_windows
