/*
 * Declares the entry that adds the tracker mouse commands to a bridge table.
 */
#pragma once
#include "bridge/table.hpp"

namespace quorix::mouse {

void register_commands(bridge::Table& table);

}  // namespace quorix::mouse
