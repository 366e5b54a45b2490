/*
 * Declares the function that adds the VR commands to a bridge table.
 */
#pragma once
#include "bridge/table.hpp"

namespace quorix::vr {

void register_commands(bridge::Table& t);

}  // namespace quorix::vr
