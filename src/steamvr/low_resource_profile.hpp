#pragma once
// The settings that keep a headset-less SteamVR as light as it can be: applied to the running
// SteamVR when it runs, otherwise to its settings file, at every start-up and on request.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "base/json.hpp"

namespace quorix::steamvr {

struct ProfileEntry {
  std::string_view section;
  std::string_view key;
  std::variant<bool, std::int32_t, float, std::string_view> value;
  // A live change of this setting only takes effect once SteamVR restarts.
  bool needs_restart;
};

inline constexpr std::size_t profile_size = 29;
// In the order the entries are applied.
const std::array<ProfileEntry, profile_size>& low_resource_profile();

struct ProfileResult {
  int applied = 0;
  bool needs_steamvr_restart = false;
};
ordered_json to_json(const ProfileResult& r);

// Live through the running SteamVR's settings when vrserver.exe runs and its settings can be
// reached (an entry that already holds its value is counted without being written; a
// written entry with the restart mark raises the restart-needed flag). Otherwise, or when the
// live path applied nothing, into SteamVR's settings file, which clears the flag; a file that
// is not valid JSON is left as it is and its error returned.
std::expected<ProfileResult, std::string> apply_low_resource_profile();

// The start-up step: applies the profile and writes one diagnostic line with the outcome.
void apply_profile_at_startup();

}  // namespace quorix::steamvr
