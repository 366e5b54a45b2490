/*
 * Sets the process hooks for the given host; only a command-line run skips the mouse loop hooks.
 */
#include "app/wiring.hpp"

#include "mouse/loop_hooks.hpp"
#include "openxr/manager.hpp"
#include "vr/live_settings.hpp"

namespace quorix::app {

void wire(Host host) {
  openxr::use_own_sidecar();
  vr::install_live_settings_opener();
  if (host != Host::command_line) mouse::install_loop_hooks();
}

}  // namespace quorix::app
