/*
 * Builds the per-user OpenVR files under LOCALAPPDATA that point SteamVR at a given copy and run
 * it on its null driver. write_null_driver_config writes the paths file, then merges a fixed table
 * of settings into steamvr.vrsettings, then writes a default room into chaperone_info.vrchap when
 * none is there. Both existing files pass through object_to_rewrite, which reads them within
 * bounded_json limits. It copies text that does not parse aside and starts from an empty object,
 * and it refuses files that are over the bounds or unreadable. Every output goes through
 * files::write_atomic as two-space JSON text.
 */
#include "steamvr/openvr_files.hpp"

#include "core/env.hpp"
#include "core/files.hpp"
#include "platform/plain_files.hpp"

namespace quorix::steamvr {

namespace fs = std::filesystem;

namespace {

// One setting to merge: section and key name the member, and the value replaces whatever the file
// held there.
struct NullDriverSetting {
  const char* section;
  const char* key;
  json value;
};

// Built once, on the first call, as a function-local static; it is merged in table order, though
// the written file comes out sorted by name.
const std::vector<NullDriverSetting>& null_driver_settings() {
  static const std::vector<NullDriverSetting> table = {
      {"driver_null", "displayFrequency", 60},
      {"driver_null", "enable", true},
      {"driver_null", "renderHeight", 16},
      {"driver_null", "renderWidth", 16},
      {"driver_null", "windowHeight", 1},
      {"driver_null", "windowWidth", 1},
      {"driver_null", "windowX", -32000},
      {"driver_null", "windowY", -32000},
      {"steamvr", "activateMultipleDrivers", true},
      {"steamvr", "allowDisplayLockedMode", true},
      {"steamvr", "enableHomeApp", false},
      {"steamvr", "forcedDriver", "null"},
      {"steamvr", "mirrorView", 0},
      {"steamvr", "motionSmoothing", false},
      {"steamvr", "neverKillProcesses", true},
      {"steamvr", "renderTargetMultiplier", 0.5},
      {"steamvr", "requireHmd", false},
      {"steamvr", "startDashboardFromAppLaunch", false},
      {"steamvr", "supersampleScale", 0.5},
      {"steamvr", "hasSeenRoomSetup", true},
      {"steamvr", "firstTimeUseComplete", true},
      {"steamvr", "showAdvancedSettings", true},
      {"direct_mode", "enable", false},
      {"notifications", "DoNotDisturb", true},
      {"dashboard", "enableDashboard", false},
      {"input", "showOnboarding", false},
  };
  return table;
}

// u8string yields char8_t text, which is copied byte for byte into a std::string so that a
// non-ASCII folder name reaches the JSON as UTF-8.
std::string utf8(const fs::path& p) {
  const auto text = p.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

json default_room() {
  json universe = {
      {"collision_bounds", json::array()},
      {"play_area", {2.0, 2.0}},
      {"seated", {{"translation", {0.0, 0.0, 0.0}}, {"yaw", 0.0}}},
      {"standing", {{"translation", {0.0, 1.0, 0.0}}, {"yaw", 0.0}}},
      {"time", "Quorix auto-setup"},
      {"universeID", "0"},
  };
  return {{"jsonid", "chaperone_info"}, {"version", 5}, {"universes", json::array({universe})}};
}

// A room counts as present only when universes is a non-empty array, so an empty object kept from
// a malformed file, or universes: [], leads to the default room being written.
bool has_room(const json& room) {
  const auto universes = room.find("universes");
  return universes != room.end() && universes->is_array() && !universes->empty();
}

// The settings or room file's object; a file that does not parse is kept aside and counts
// as empty. Nothing when the file must stay as it is, with the reason in `refusal`.
std::optional<json> object_to_rewrite(const fs::path& path, std::optional<std::string>& refusal) {
  // Example: a file holding {bad is copied to its .malformed twin and treated as {}; any other
  // fault, such as a file over the bounds, becomes the refusal and nothing is written over it.
  auto read = read_settings_object(path);
  if (read) return std::move(*read);
  auto kept = read.error().fault == bounded_json::FileError::not_json
                  ? keep_aside(path)
                  : std::expected<void, std::string>(std::unexpected(read.error().text));
  if (kept) return json::object();
  // Only the first refusal is kept, so when both the settings and room files fail, the settings
  // file's error is the one returned.
  if (!refusal) refusal = kept.error();
  return std::nullopt;
}

}  // namespace

std::optional<OpenVrFolders> openvr_folders() {
  auto local = env::get("LOCALAPPDATA");
  if (!local || local->empty()) return std::nullopt;
  const fs::path root = fs::path(*local) / "openvr";
  return OpenVrFolders{root, root / "config", root / "logs"};
}

std::expected<json, bounded_json::FileError> read_settings_object(const fs::path& path) {
  auto read = bounded_json::read_file(path, bounded_json::settings_file);
  if (!read) return std::unexpected(std::move(read.error()));
  // A missing file (no value) or a non-object value such as an array gives {} rather than an
  // error.
  if (!*read || !(*read)->is_object()) return json::object();
  return std::move(**read);
}

std::expected<void, std::string> keep_aside(const fs::path& path) {
  const auto bytes = platform::read_plain_file(path, bounded_json::settings_file.max_bytes);
  if (!bytes) return std::unexpected(path.string() + " : " + bytes.error());
  // The original stays in place for the caller to overwrite; the copy is read within the same byte
  // limit as settings files.
  return files::write_atomic(fs::path(path).concat(".malformed"), std::string(bytes->begin(), bytes->end()));
}

void merge_setting(json& root, const std::string& section, const std::string& key, json value) {
  auto& target = root[section];
  if (!target.is_object()) target = json::object();
  target[key] = std::move(value);
}

// error_handler_t::replace makes dump substitute invalid UTF-8 instead of throwing; the trailing
// newline ends the file.
std::string to_file_text(const json& root) { return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n"; }

std::expected<void, std::string> write_null_driver_config(const fs::path& steamvr_root) {
  const auto folders = openvr_folders();
  // Without LOCALAPPDATA nothing is written, and this still counts as success.
  if (!folders) return {};
  (void)files::ensure_folder(folders->config);
  (void)files::ensure_folder(folders->logs);

  const json paths = {
      {"config", json::array({utf8(folders->config)})},
      {"external_drivers", nullptr},
      {"jsonid", "vrpathreg"},
      {"log", json::array({utf8(folders->logs)})},
      {"runtime", json::array({utf8(steamvr_root)})},
      {"version", 1},
  };
  (void)files::write_atomic(folders->paths_file(), to_file_text(paths));

  std::optional<std::string> refusal;
  if (auto settings = object_to_rewrite(folders->settings_file(), refusal)) {
    for (const auto& s : null_driver_settings()) merge_setting(*settings, s.section, s.key, s.value);
    (void)files::write_atomic(folders->settings_file(), to_file_text(*settings));
  }
  // Runs even after a refused settings file; an existing room with a universe is never replaced.
  if (auto room = object_to_rewrite(folders->room_file(), refusal); room && !has_room(*room))
    (void)files::write_atomic(folders->room_file(), to_file_text(default_room()));
  // Reached only after all three files were attempted, so a refusal does not stop the other
  // writes.
  if (refusal) return std::unexpected(*refusal);
  return {};
}

}  // namespace quorix::steamvr
