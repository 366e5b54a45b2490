#pragma once
#include <filesystem>
#include <optional>

namespace quorix::steamvr {

// SteamVR's settings file: steamvr.vrsettings in the per-user OpenVR config folder under
// LOCALAPPDATA when that folder exists (the file itself may not exist yet), else the one of a
// Steam installation that exists. Nothing when there is none.
std::optional<std::filesystem::path> find_settings_file();

}  // namespace quorix::steamvr
