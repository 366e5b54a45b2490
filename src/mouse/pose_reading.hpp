#pragma once
// One device's pose, read from the tracking runtime under its connection lock.
#include <cstdint>
#include <optional>

#include "vr/runtime_api.hpp"

namespace quorix::mouse {

struct PoseReading {
  bool loaded = false;                    // the runtime connection is open
  std::optional<vr::api::Matrix34> pose;  // a valid pose of that device
};

// Takes the connection lock: callers holding the mouse state lock take it first.
PoseReading read_pose(std::uint32_t device_index);

}  // namespace quorix::mouse
