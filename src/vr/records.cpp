/*
 * Turns tracker and base-station records into JSON objects for the UI, and fills a tracker
 * record's position, facing axis and angles from the runtime's 3x4 device-to-standing matrix.
 */
#include "vr/records.hpp"

#include <algorithm>
#include <cmath>

namespace quorix::vr {

namespace {

// 180/π, so one radian gives about 57.3 degrees.
constexpr double degrees_per_radian = 57.29577951308232;

float degrees(double radians) { return static_cast<float>(radians * degrees_per_radian); }

}  // namespace

ordered_json to_json(const TrackerRecord& r) {
  ordered_json j;
  j["index"] = r.index;
  j["serial"] = r.serial;
  j["role"] = r.role;
  j["role_key"] = r.role_key;
  j["connected"] = r.connected;
  j["valid"] = r.valid;
  j["x"] = r.x;
  j["y"] = r.y;
  j["z"] = r.z;
  j["nx"] = r.nx;
  j["ny"] = r.ny;
  j["nz"] = r.nz;
  j["rx"] = r.rx;
  j["ry"] = r.ry;
  j["rz"] = r.rz;
  // An unknown battery or charging state goes out as JSON null rather than being left out, so
  // every tracker object carries the same keys.
  j["battery"] = r.battery ? ordered_json(*r.battery) : ordered_json(nullptr);
  j["is_charging"] = r.is_charging ? ordered_json(*r.is_charging) : ordered_json(nullptr);
  j["button_pressed"] = r.button_pressed;
  j["trigger"] = r.trigger;
  j["grip"] = r.grip;
  j["menu"] = r.menu;
  j["trackpad_pressed"] = r.trackpad_pressed;
  j["trackpad_touched"] = r.trackpad_touched;
  j["thumb"] = r.thumb;
  j["system"] = r.system;
  return j;
}

ordered_json to_json(const LighthouseRecord& r) {
  ordered_json j;
  j["index"] = r.index;
  j["serial"] = r.serial;
  j["model"] = r.model;
  j["connected"] = r.connected;
  j["valid"] = r.valid;
  return j;
}

void fill_pose(TrackerRecord& r, const api::Pose& pose) {
  const auto& m = pose.device_to_absolute.m;
  r.connected = pose.device_connected;
  r.valid = pose.pose_valid;
  // The fourth column is the translation; the third column, copied as nx, ny, nz, is the device's
  // own z axis in standing space.
  r.x = m[0][3];
  r.y = m[1][3];
  r.z = m[2][3];
  r.nx = m[0][2];
  r.ny = m[1][2];
  r.nz = m[2][2];
  // Rounding can push the sine a hair past 1, where asin has no value.
  r.rx = degrees(std::asin(std::clamp(-static_cast<double>(m[2][0]), -1.0, 1.0)));
  // For an identity matrix every angle is 0: asin(0), atan2(0, 1) and atan2(0, 1).
  r.ry = degrees(std::atan2(static_cast<double>(m[1][0]), static_cast<double>(m[0][0])));
  r.rz = degrees(std::atan2(static_cast<double>(m[2][1]), static_cast<double>(m[2][2])));
}

}  // namespace quorix::vr
