#include <windows.h>

#include <mutex>

#include "platform/mouse_input.hpp"

namespace quorix::platform::mouse_input {

namespace {
// A press and the cursor position must reach the input queue in the order they were made.
std::mutex input_mutex;
}  // namespace

bool move_cursor(int x, int y) {
  std::lock_guard lock(input_mutex);
  return SetCursorPos(x, y) != 0;
}

bool left_button(bool down) {
  std::lock_guard lock(input_mutex);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  return SendInput(1, &input, sizeof input) == 1;
}

std::optional<std::pair<int, int>> cursor_position() {
  POINT p{};
  if (!GetCursorPos(&p)) return std::nullopt;
  return std::make_pair(static_cast<int>(p.x), static_cast<int>(p.y));
}

}  // namespace quorix::platform::mouse_input
