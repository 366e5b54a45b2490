#pragma once
// Top-level windows of every program on the desktop: enumeration with the owning
// program's path, and show, hide and bring to the foreground. Used to drive windows the
// launcher does not own (SteamVR's status window).
#include <cstdint>
#include <string>
#include <vector>

namespace quorix::platform::top_windows {

using WindowId = std::uint64_t;

struct TopWindow {
  WindowId id = 0;
  std::string title;         // UTF-8; empty when the window has none
  std::string program_path;  // the owning process's executable; empty when unknown
  bool visible = false;
};

// Every top-level window in the system's enumeration order (topmost first). Empty when
// there is no desktop to ask.
std::vector<TopWindow> enumerate();

// Shows the window in its normal state; hides it; raises it and gives it the focus.
// False when the window is gone or there is no desktop.
bool show(WindowId id);
bool hide(WindowId id);
bool bring_to_foreground(WindowId id);

}  // namespace quorix::platform::top_windows
