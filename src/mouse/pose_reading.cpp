/*
 * Reads one device's pose from the runtime under the connection lock. It reports whether the
 * connection is open, and gives the device-to-standing-space matrix only when the runtime marks
 * that pose valid.
 */
#include "mouse/pose_reading.hpp"

#include <array>

#include "vr/connection.hpp"

namespace quorix::mouse {

PoseReading read_pose(std::uint32_t device_index) {
  PoseReading reading;
  vr::with_connection([&](vr::Connection& c) {
    if (!c.loaded || !c.system) return;
    reading.loaded = true;
    // An index past the pose table still reports the connection as loaded, but gives no pose.
    if (device_index >= vr::api::max_devices) return;
    std::array<vr::api::Pose, vr::api::max_devices> poses{};
    // The whole table is read with zero seconds of prediction, and one entry is kept.
    c.system->get_device_to_absolute_tracking_pose(vr::api::universe_standing, 0.0f, poses.data(),
                                                   vr::api::max_devices);
    if (poses[device_index].pose_valid) reading.pose = poses[device_index].device_to_absolute;
  });
  return reading;
}

}  // namespace quorix::mouse
