/*
 * Declares the entry point that adds every camera command to a bridge table.
 */
#pragma once
#include "bridge/table.hpp"

namespace quorix::camera {

void register_commands(bridge::Table& t);

}  // namespace quorix::camera
