#pragma once
#include "bridge/table.hpp"

namespace quorix::software {
// launch_software, run_uninstaller, uninstall_steamvr
void register_launch_commands(bridge::Table& table);
}
