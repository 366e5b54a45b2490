#pragma once
// Listings of the runtime's devices: trackers (with buttons, battery and role), base
// stations, and two diagnostics of raw property reads.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "vr/records.hpp"

namespace quorix::vr {

// Trackers in device-index order: generic trackers, and controllers whose programming target
// names a tracker. Opens the connection first.
std::expected<std::vector<TrackerRecord>, std::string> list_trackers();
std::expected<std::vector<LighthouseRecord>, std::string> list_lighthouses();

std::expected<ordered_json, std::string> debug_battery_status();
std::expected<ordered_json, std::string> debug_scan_bool_props(std::uint32_t device_index);

// The same listings as JSON arrays, for commands and events.
std::expected<ordered_json, std::string> trackers_json();
std::expected<ordered_json, std::string> lighthouses_json();

}  // namespace quorix::vr
