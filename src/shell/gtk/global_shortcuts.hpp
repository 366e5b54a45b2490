#pragma once
// System-wide keyboard shortcuts through X11 key grabs on the root window: they fire
// while another program has the focus.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorix::shell {

struct Accelerator {
  unsigned modifiers = 0;  // X11 modifier mask
  unsigned long keysym = 0;
};

// "CmdOrCtrl+Shift+K", "Ctrl+Alt+F5"…; nullopt when it cannot be read.
std::optional<Accelerator> parse_accelerator(const std::string& text);

class GlobalShortcuts {
 public:
  using Callback = std::function<void()>;
  GlobalShortcuts();
  ~GlobalShortcuts();

  // The error text when the key cannot be grabbed (another program holds it).
  std::optional<std::string> add(int id, const std::string& accelerator, Callback callback);
  void remove(int id);

 private:
  struct Grab {
    unsigned keycode;
    unsigned modifiers;
    std::map<int, Callback> callbacks;
  };
  static int filter(void* xevent, void* event, void* self);
  static int deliver(void* self);
  bool grab(unsigned keycode, unsigned modifiers, bool on);

  std::vector<Grab> grabs_;
  // Presses seen by the X event filter, as (keycode, modifiers), delivered from the main loop.
  std::vector<std::pair<unsigned, unsigned>> pressed_;
  unsigned delivery_ = 0;  // the idle source delivering `pressed_`, 0 when none
};

}  // namespace quorix::shell
