#pragma once
#include "bridge/table.hpp"

namespace quorix::camera {
// Camera capture and printing: CCAPI compatibility, Canon's activation tool and pages, and
// the photo-printer drivers.
void register_commands(bridge::Table& table);
}  // namespace quorix::camera
