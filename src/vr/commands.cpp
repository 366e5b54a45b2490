/*
 * Registers the VR commands on a bridge table, binding each command name to its argument names and
 * to a function from the tracking modules. Every command is synchronous except
 * start_tracker_pairing, which is registered as async. Two local adapters build the tracker-role
 * list as JSON and check that a caller's device index fits an unsigned 32-bit value.
 */
#include "vr/commands.hpp"

#include "vr/chaperone.hpp"
#include "vr/connection.hpp"
#include "vr/devices.hpp"
#include "vr/loop.hpp"
#include "vr/pairing.hpp"
#include "vr/roles.hpp"

namespace quorix::vr {

namespace {

constexpr const char* device_index_out_of_range = "deviceIndex hors limites";

ordered_json available_tracker_roles() {
  ordered_json out = ordered_json::array();
  for (const auto& row : available_roles) out.push_back({{"key", row.key}, {"label", row.label}});
  return out;
}

std::expected<ordered_json, std::string> scan_bool_props(std::int64_t device_index) {
  // The argument arrives as a signed 64-bit value. Values like -1 or 4294967296 are refused here
  // instead of being wrapped by the cast below.
  if (device_index < 0 || device_index > UINT32_MAX) return std::unexpected(device_index_out_of_range);
  return debug_scan_bool_props(static_cast<std::uint32_t>(device_index));
}

}  // namespace

void register_commands(bridge::Table& t) {
  using bridge::args;
  using bridge::no_args;
  t.sync("list_vr_trackers", no_args(), trackers_json);
  t.sync("list_lighthouses", no_args(), lighthouses_json);
  t.sync("shutdown_vr", no_args(), shutdown_connection);
  t.sync("debug_battery_status", no_args(), debug_battery_status);
  t.sync("setup_standing_chaperone", args<bool>("force"), setup_standing_chaperone);
  t.sync("debug_scan_bool_props", args<std::int64_t>("deviceIndex"), scan_bool_props);
  t.sync("get_available_tracker_roles", no_args(), available_tracker_roles);
  t.sync("set_tracker_role", args<std::string, std::string>("serial", "role"), set_tracker_role);
  t.sync("start_tracker_stream", no_args(), start_tracker_loop);
  t.async("start_tracker_pairing", no_args(), start_tracker_pairing);
  t.sync("stop_tracker_pairing", no_args(), stop_tracker_pairing);
  t.sync("is_tracker_pairing", no_args(), is_tracker_pairing);
}

}  // namespace quorix::vr
