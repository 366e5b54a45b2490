#pragma once
// Tracker roles: the roles offered with their labels, the short keys that address trackers by
// role, the roles SteamVR holds per serial (read through a 2 s cache) and the launcher's own
// remembered assignments.
#include <array>
#include <expected>
#include <map>
#include <string>
#include <utility>

namespace quorix::vr {

using RoleMap = std::map<std::string, std::string>;  // serial -> role

struct RoleRow {
  const char* key;
  const char* label;
};

// The 20 roles offered to the operator, "no role" first.
extern const std::array<RoleRow, 20> available_roles;

// The order in which a new tracker takes the first free role.
extern const std::array<const char*, 18> auto_role_order;

std::string role_label(const std::string& role);
std::string role_key(const std::string& role);

// The settings key that holds a tracker's role.
std::string tracker_settings_key(const std::string& serial);

// SteamVR's roles per serial, re-read from its settings file at most every 2 s. A missing or
// unreadable file gives no roles.
RoleMap role_map();
void invalidate_role_map();

// The launcher's remembered assignments (tracker_roles.json); missing or invalid: empty.
RoleMap remembered_roles();

// Gives the tracker this role (empty: none): live through the running SteamVR's settings when
// it runs, else in its settings file. Only the live write needs a SteamVR restart.
std::expected<void, std::string> set_tracker_role(const std::string& serial, const std::string& role);

}  // namespace quorix::vr
