/*
 * Declares the entry point that adds the folder commands to a bridge table.
 */
#pragma once
#include "bridge/table.hpp"

namespace quorix::folders {

void register_commands(bridge::Table& table);

}  // namespace quorix::folders
