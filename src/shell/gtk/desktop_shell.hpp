#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bridge/table.hpp"
#include "shell/common/requests.hpp"

namespace quorix::shell {

struct ShellOptions {
  std::filesystem::path ui_root;  // the built UI: index.html, cursor-overlay.html, assets
  std::vector<std::string> argv;  // for relaunching
  const bridge::Table* commands = nullptr;
  std::function<void()> window_step;  // runs once the windows exist, before the main loop
  // Runs once on the main loop, after the first screen has been drawn: 2 s after the main
  // page has loaded, at most 4 s after start, and in any case before the first command
  // that the first screen does not need (see served_before_setup).
  std::function<void()> setup_step;
  // True for the commands that the first screen asks for and that need none of the set-up
  // step's services; any other command runs the set-up step first if it has not run.
  std::function<bool(const std::string&)> served_before_setup;
  std::function<void(RequestTable&)> add_requests;  // requests beyond the shell's own
};

// Builds the two windows, serves the UI from app://localhost, carries commands and
// events, and runs the GTK main loop with the set-up step in it. Returns the exit code.
int run_desktop_shell(const ShellOptions& options);

// Where the built UI is: QUORIX_UI_DIR, else share/quorix/ui beside the program's bin
// folder, else ui/ beside the program.
std::filesystem::path default_ui_root();

}  // namespace quorix::shell
