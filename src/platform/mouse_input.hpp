#pragma once
// The system mouse as an input device the launcher drives: the cursor's position and the
// left button. Linux: XTest on the display named by DISPLAY; Windows: SetCursorPos and
// SendInput.
//
// Every call is quick and never waits for the display server to answer: a pointer moved
// 60 times a second from the tracker loop must not stall it. Calls may come from any
// thread; they are serialised inside. A call returns false when no display can be reached
// (the next call tries again).
#include <optional>
#include <utility>

namespace quorix::platform::mouse_input {

// Puts the cursor on (x, y), virtual-screen pixels.
bool move_cursor(int x, int y);

// Presses or releases the left button where the cursor is.
bool left_button(bool down);

// Where the cursor is, asked of the display (this one waits for the answer: for commands
// and tests, not for the loop).
std::optional<std::pair<int, int>> cursor_position();

}  // namespace quorix::platform::mouse_input
