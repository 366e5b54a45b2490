// The launcher's process entry: the OpenXR sidecar when asked for, else the hand-off to
// the elevated scheduled task, else the desktop shell.
#include <csignal>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "app/elevation.hpp"
#include "app/process_end.hpp"
#include "app/setup_step.hpp"
#include "app/update_requests.hpp"
#include "app/wiring.hpp"
#include "openxr/manager.hpp"
#include "shell/gtk/desktop_shell.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (quorix::openxr::sidecar_requested(args)) quorix::openxr::run_sidecar();
  quorix::app::wire(quorix::app::Host::desktop_window);
  if (quorix::app::hand_off_to_scheduled_task()) return 0;
  std::signal(SIGPIPE, SIG_IGN);
  quorix::shell::ShellOptions options;
  options.ui_root = quorix::shell::default_ui_root();
  options.argv = args;
  options.commands = &quorix::app::command_table();
  options.window_step = quorix::app::run_window_step;
  options.setup_step = quorix::app::run_setup_step;
  options.served_before_setup = quorix::app::served_before_setup;
  options.add_requests = quorix::app::add_update_requests;
  quorix::app::end_process(quorix::shell::run_desktop_shell(options));
}
