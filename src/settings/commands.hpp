/*
 * Declares how settings commands get registered on a bridge table.
 */
#pragma once
#include "bridge/table.hpp"

namespace quorix::settings {
void register_commands(bridge::Table& table);
}
