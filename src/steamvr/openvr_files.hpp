#pragma once
// The per-user OpenVR files that let SteamVR run from our SteamVR copy with its null
// display driver (no headset) and a default standing room.
#include <filesystem>
#include <optional>
#include <string>

#include "base/json.hpp"

namespace quorix::steamvr {

struct OpenVrFolders {
  std::filesystem::path root;    // LOCALAPPDATA/openvr
  std::filesystem::path config;  // root/config
  std::filesystem::path logs;    // root/logs
  std::filesystem::path paths_file() const { return root / "openvrpaths.vrpath"; }
  std::filesystem::path settings_file() const { return config / "steamvr.vrsettings"; }
  std::filesystem::path room_file() const { return config / "chaperone_info.vrchap"; }
};

// Nothing when LOCALAPPDATA is not set.
std::optional<OpenVrFolders> openvr_folders();

// Files larger than this are taken as unreadable rather than loaded whole.
inline constexpr std::uintmax_t max_settings_file = 16u << 20;

// The file's JSON object: an absent, unreadable or oversized file, text that does not
// parse and a value that is not an object all give an empty object.
json read_object_or_empty(const std::filesystem::path& path);

// Sets `section.key` to the value, turning a missing or non-object section into an
// object first; other keys and sections stay.
void merge_setting(json& root, const std::string& section, const std::string& key, json value);

// Two-space indentation with members sorted by name, as SteamVR's own files are written.
std::string to_file_text(const json& root);

// Points OpenVR at the SteamVR copy in `steamvr_root`, merges the null-driver settings into
// the settings file and writes the default room unless a room is already there. Every file
// error is ignored: a locked file must not block an install or a reset.
void write_null_driver_config(const std::filesystem::path& steamvr_root);

}  // namespace quorix::steamvr
