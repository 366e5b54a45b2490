/*
 * Declares the registration of the Muralix commands on a bridge table.
 */
#pragma once
#include "bridge/table.hpp"

namespace quorix::muralix {

void register_commands(bridge::Table& table);

}  // namespace quorix::muralix
