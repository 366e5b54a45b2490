#pragma once
#include "bridge/table.hpp"

namespace quorix::software {
// The inventory and the download and install pipeline.
void register_commands(bridge::Table& table);
}  // namespace quorix::software
