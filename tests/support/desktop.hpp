#pragma once
// A private desktop for shell tests: Xvfb at 1920x1080 with the openbox window manager
// (so full-screen, always-on-top and close requests behave as on a real desktop), and
// small X11 probes that read the windows' real state.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "steamvr_sim.hpp"

namespace quorix::test {

class Desktop {
 public:
  Desktop();  // throws when Xvfb or openbox cannot start
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  const std::string& display() const { return display_; }

  // A top-level window whose title is exactly `title`, mapped or not.
  std::optional<unsigned long> find_window(const std::string& title) const;
  bool is_viewable(unsigned long window) const;
  std::pair<int, int> size(unsigned long window) const;
  // The top-left corner of the window's contents on the screen.
  std::pair<int, int> position(unsigned long window) const;
  // The atoms of _NET_WM_STATE, e.g. "_NET_WM_STATE_FULLSCREEN".
  std::vector<std::string> wm_state(unsigned long window) const;
  // The number of rectangles that receive pointer input (0: clicks pass through).
  int input_rectangles(unsigned long window) const;
  // Asks the window manager to close the window, as the title-bar button would.
  void request_close(unsigned long window) const;
  void request_maximize(unsigned long window) const;
  void request_fullscreen(unsigned long window, bool on) const;
  // Presses the keys through XTest, e.g. {"Control_L", "Shift_L", "k"}.
  void press_keys(const std::vector<std::string>& keysyms) const;

 private:
  Xvfb xvfb_{"1920x1080x24"};
  pid_t wm_ = -1;
  std::string display_;
  void* dpy_ = nullptr;
};

}  // namespace quorix::test
