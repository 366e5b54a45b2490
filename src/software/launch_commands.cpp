/*
 * Exposes the three launch functions to the bridge under their own names: run_uninstaller through
 * async, and the other two through sync.
 */
#include "software/launch_commands.hpp"

#include "software/launch.hpp"

namespace quorix::software {

using bridge::args;

void register_launch_commands(bridge::Table& t) {
  t.sync("launch_software", args<std::string>("exePath"), launch_software);
  t.async("run_uninstaller", args<std::string, std::string>("id", "uninstallString"), run_uninstaller);
  t.sync("uninstall_steamvr", args<std::string>("installDir"), uninstall_steamvr);
}

}  // namespace quorix::software
