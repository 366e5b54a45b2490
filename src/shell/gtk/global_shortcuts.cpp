/*
 * Turns accelerator text into X11 key grabs on the root window and runs the registered callbacks
 * on the main loop whenever a grabbed combination is pressed. add shares one grab among all ids
 * with the same keycode and modifiers, and remove releases the grab when its last id goes. A GDK
 * filter on every window only records matching presses; an idle source delivers them afterwards.
 * When no X11 display is available, grabs fail and add returns an error text.
 */
#include "shell/gtk/global_shortcuts.hpp"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <sstream>

#include "base/text.hpp"
#include "core/lowercase.hpp"

namespace quorix::shell {

namespace {

// Only these four modifiers are compared with a grab's modifiers; every other state bit is masked
// away.
constexpr unsigned relevant = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;
// NumLock (Mod2) and CapsLock must not stop a shortcut.
constexpr unsigned ignored[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

Display* x_display() {
  GdkDisplay* d = gdk_display_get_default();
  return (d && GDK_IS_X11_DISPLAY(d)) ? gdk_x11_display_get_xdisplay(d) : nullptr;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(const std::string& text) {
  Accelerator a;
  std::stringstream in(text);
  std::string part;
  std::vector<std::string> parts;
  while (std::getline(in, part, '+')) parts.push_back(std::string(text::trim(part)));
  if (parts.empty()) return std::nullopt;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    auto m = text::to_lower_unicode(parts[i]);
    if (m == "ctrl" || m == "control" || m == "cmdorctrl" || m == "commandorcontrol")
      a.modifiers |= ControlMask;
    else if (m == "shift")
      a.modifiers |= ShiftMask;
    else if (m == "alt" || m == "option")
      a.modifiers |= Mod1Mask;
    else if (m == "super" || m == "meta" || m == "cmd" || m == "command")
      a.modifiers |= Mod4Mask;
    else
      return std::nullopt;
  }
  std::string key = parts.back();
  // A single letter or digit is lowered, so "K" becomes the keysym name "k". "esc" becomes
  // "Escape", and any other name, such as "F5", goes to XStringToKeysym as written.
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
    key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  } else if (text::iequals_ascii(key, "esc")) {
    key = "Escape";
  }
  KeySym sym = XStringToKeysym(key.c_str());
  if (sym == NoSymbol) return std::nullopt;
  a.keysym = sym;
  return a;
}

GlobalShortcuts::GlobalShortcuts() {
  // A null window puts the filter on every GDK window.
  gdk_window_add_filter(nullptr, reinterpret_cast<GdkFilterFunc>(&GlobalShortcuts::filter), this);
}

GlobalShortcuts::~GlobalShortcuts() {
  gdk_window_remove_filter(nullptr, reinterpret_cast<GdkFilterFunc>(&GlobalShortcuts::filter), this);
  if (delivery_) g_source_remove(delivery_);
  // Any grab still held is released when the object is destroyed.
  for (auto& g : grabs_) grab(g.keycode, g.modifiers, false);
}

bool GlobalShortcuts::grab(unsigned keycode, unsigned modifiers, bool on) {
  Display* d = x_display();
  if (!d) return false;
  GdkDisplay* gd = gdk_display_get_default();
  // A key already held by another program makes X report an error instead of failing the call. The
  // trap collects such errors, XSync makes sure they have arrived, and any error makes the result
  // false.
  gdk_x11_display_error_trap_push(gd);
  // X matches modifier state exactly, so each combination is grabbed four times: plain, with
  // CapsLock, with NumLock, and with both.
  for (unsigned extra : ignored) {
    if (on)
      XGrabKey(d, static_cast<int>(keycode), modifiers | extra, DefaultRootWindow(d), False, GrabModeAsync,
               GrabModeAsync);
    else
      XUngrabKey(d, static_cast<int>(keycode), modifiers | extra, DefaultRootWindow(d));
  }
  XSync(d, False);
  return gdk_x11_display_error_trap_pop(gd) == 0;
}

std::optional<std::string> GlobalShortcuts::add(int id, const std::string& accelerator, Callback callback) {
  auto acc = parse_accelerator(accelerator);
  if (!acc) return "raccourci invalide : " + accelerator;
  Display* d = x_display();
  if (!d) return std::string("raccourcis globaux indisponibles sans serveur X");
  unsigned keycode = XKeysymToKeycode(d, acc->keysym);
  if (keycode == 0) return "touche introuvable : " + accelerator;
  auto it = std::find_if(grabs_.begin(), grabs_.end(),
                         [&](const Grab& g) { return g.keycode == keycode && g.modifiers == acc->modifiers; });
  if (it == grabs_.end()) {
    if (!grab(keycode, acc->modifiers, true)) {
      // A failed grab may still have taken some of the four variants, so all of them are released
      // again.
      grab(keycode, acc->modifiers, false);
      return "raccourci déjà utilisé par un autre programme : " + accelerator;
    }
    grabs_.push_back(Grab{keycode, acc->modifiers, {}});
    it = std::prev(grabs_.end());
  }
  // Callbacks are keyed by id, so adding the same id to the same combination again replaces its
  // callback.
  it->callbacks[id] = std::move(callback);
  return std::nullopt;
}

void GlobalShortcuts::remove(int id) {
  for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
    // The grab is released and erased only when its last callback is gone; erasing invalidates the
    // iterator, hence the return right after.
    if (it->callbacks.erase(id) && it->callbacks.empty()) {
      grab(it->keycode, it->modifiers, false);
      grabs_.erase(it);
      return;
    }
  }
}

// The filter runs inside GDK's translation of an X event, whatever window has the focus. The
// callbacks reach into WebKit and the page's script, which must not happen from there: the
// press is only noted, and delivered once the main loop is back at a point of its own.
int GlobalShortcuts::filter(void* xevent, void*, void* self) {
  auto* ev = static_cast<XEvent*>(xevent);
  if (ev->type != KeyPress) return GDK_FILTER_CONTINUE;
  auto& shortcuts = *static_cast<GlobalShortcuts*>(self);
  // Example: Ctrl pressed with NumLock on gives ControlMask only, which matches a Ctrl grab.
  const unsigned state = ev->xkey.state & relevant;
  for (const auto& g : shortcuts.grabs_) {
    if (g.keycode != ev->xkey.keycode || g.modifiers != state) continue;
    shortcuts.pressed_.emplace_back(g.keycode, g.modifiers);
    // One idle source serves any number of presses that arrive before it runs.
    if (!shortcuts.delivery_)
      shortcuts.delivery_ = g_idle_add(reinterpret_cast<GSourceFunc>(&GlobalShortcuts::deliver), self);
    // GDK_FILTER_REMOVE makes GDK drop the event, so no window receives it as a key press.
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

// A shortcut removed between the press and its delivery is not called.
int GlobalShortcuts::deliver(void* self) {
  auto& shortcuts = *static_cast<GlobalShortcuts*>(self);
  // Cleared first, so a press that comes in during the callbacks schedules a new idle source.
  shortcuts.delivery_ = 0;
  auto pressed = std::exchange(shortcuts.pressed_, {});
  for (const auto& [keycode, modifiers] : pressed) {
    auto it = std::find_if(shortcuts.grabs_.begin(), shortcuts.grabs_.end(),
                           [&](const Grab& g) { return g.keycode == keycode && g.modifiers == modifiers; });
    if (it == shortcuts.grabs_.end()) continue;
    auto callbacks = it->callbacks;  // a callback may unregister
    for (auto& [_, cb] : callbacks) cb();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace quorix::shell
