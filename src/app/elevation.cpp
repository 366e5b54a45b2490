/*
 * Detects administrator rights through a registry write probe and, without them, starts the
 * elevated scheduled task.
 */
#include "app/elevation.hpp"

#include "platform/process.hpp"
#include "platform/registry.hpp"

namespace quorix::app {

namespace reg = platform::registry;

bool is_elevated() {
  return reg::open_key(reg::Hive::local_machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                       reg::access_read | reg::access_create_sub_key | reg::access_set_value)
      .has_value();
}

bool hand_off_to_scheduled_task() {
  // An elevated process has nothing to hand off.
  if (is_elevated()) return false;
  platform::process::Options options;
  options.no_window = true;
  auto out = platform::process::run("schtasks", {"/Run", "/TN", "QuorixLauncher"}, options);
  // No result from schtasks or a nonzero exit code both count as failure.
  return out && out->exit_code == 0;
}

}  // namespace quorix::app
