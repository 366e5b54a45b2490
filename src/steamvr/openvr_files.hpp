#pragma once
// The per-user OpenVR files that let SteamVR run from our SteamVR copy with its null
// display driver (no headset) and a default standing room.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "base/bounded_json.hpp"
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

// The settings file's JSON object: an empty one when the file does not exist or its value is
// not an object. A file over the settings bounds (size, nesting) or one that cannot be read is
// refused with an error naming it, so that nothing is written over it; so is text that does
// not parse, which the caller may keep aside (keep_aside) before writing afresh.
std::expected<json, bounded_json::FileError> read_settings_object(const std::filesystem::path& path);

// Copies a file that does not parse to `path`.malformed, so that writing afresh loses nothing.
std::expected<void, std::string> keep_aside(const std::filesystem::path& path);

// Sets `section.key` to the value, turning a missing or non-object section into an
// object first; other keys and sections stay.
void merge_setting(json& root, const std::string& section, const std::string& key, json value);

// Two-space indentation with members sorted by name, as SteamVR's own files are written.
std::string to_file_text(const json& root);

// Points OpenVR at the SteamVR copy in `steamvr_root`, merges the null-driver settings into
// the settings file and writes the default room unless a room is already there. A settings or
// room file that does not parse is kept aside first. A settings or room file that cannot be
// read or is over the bounds is left as it is and named in the error, after the other files
// are written; other file errors are ignored: a locked file must not block an install or a reset.
std::expected<void, std::string> write_null_driver_config(const std::filesystem::path& steamvr_root);

}  // namespace quorix::steamvr
