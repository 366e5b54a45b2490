#pragma once
// The snapshots sent to the UI: one record per tracker and per base station, members in the
// order declared here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "vr/runtime_api.hpp"

namespace quorix::vr {

struct TrackerRecord {
  std::uint32_t index = 0;
  std::string serial;
  std::string role;
  std::string role_key;
  bool connected = false;
  bool valid = false;
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float rx = 0, ry = 0, rz = 0;
  std::optional<float> battery;
  std::optional<bool> is_charging;
  bool button_pressed = false;
  bool trigger = false, grip = false, menu = false;
  bool trackpad_pressed = false, trackpad_touched = false;
  bool thumb = false, system = false;
};

struct LighthouseRecord {
  std::uint32_t index = 0;
  std::string serial;
  std::string model;
  bool connected = false;
  bool valid = false;
};

ordered_json to_json(const TrackerRecord& r);
ordered_json to_json(const LighthouseRecord& r);

// A listing as the JSON array that commands answer and events carry.
template <class Record>
ordered_json to_json(const std::vector<Record>& records) {
  ordered_json out = ordered_json::array();
  for (const auto& r : records) out.push_back(to_json(r));
  return out;
}

// Position, facing axis and Euler angles (degrees) from the device-to-standing matrix.
void fill_pose(TrackerRecord& r, const api::Pose& pose);

}  // namespace quorix::vr
