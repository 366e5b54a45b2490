#pragma once
// What an X server says about the pointer and the windows, read on a connection of the
// test's own: pointer tests check the server, not the launcher's idea of it.
#include <optional>
#include <string>
#include <utility>

namespace quorix::test {

class XProbe {
 public:
  explicit XProbe(const std::string& display);  // throws when the display cannot be opened
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  std::pair<int, int> pointer();
  // Within one pixel of (x, y).
  bool pointer_near(int x, int y);

  // Puts a window over the whole screen that counts the left-button presses and releases
  // the server delivers; clicks() answers both counts so far.
  void catch_clicks();
  std::pair<int, int> clicks();

  // The centre of the viewable window with this title, in screen pixels.
  std::optional<std::pair<int, int>> centre_of(const std::string& title);

 private:
  void* display_;
  unsigned long catcher_ = 0;
  int presses_ = 0, releases_ = 0;
};

}  // namespace quorix::test
