#pragma once
#include <memory>
#include <string>
#include <vector>

#include "shell/common/requests.hpp"
#include "shell/gtk/global_shortcuts.hpp"
#include "shell/gtk/gtk_window.hpp"

namespace quorix::shell {

// What the shell's own requests act on. Lives as long as the shell, on the main loop.
struct ShellState {
  std::shared_ptr<GtkAppWindow> main;
  std::vector<std::string> argv;  // for relaunching
  GlobalShortcuts shortcuts;
  std::vector<int> focus_listeners;
};

// app.*, window.*, shell.open, dialog.pickFolder and shortcut.*.
void add_shell_requests(RequestTable& table, ShellState& state);

}  // namespace quorix::shell
