/*
 * Declares the hook that adds the SteamVR commands to a bridge table.
 */
#pragma once
#include "bridge/table.hpp"

namespace quorix::steamvr {
void register_commands(bridge::Table& table);
}
