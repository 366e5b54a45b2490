#include "steamvr/openvr_files.hpp"

#include "core/env.hpp"
#include "core/files.hpp"

namespace quorix::steamvr {

namespace fs = std::filesystem;

namespace {

struct NullDriverSetting {
  const char* section;
  const char* key;
  json value;
};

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

bool has_room(const fs::path& room_file) {
  const json room = read_object_or_empty(room_file);
  const auto universes = room.find("universes");
  return universes != room.end() && universes->is_array() && !universes->empty();
}

}  // namespace

std::optional<OpenVrFolders> openvr_folders() {
  auto local = env::get("LOCALAPPDATA");
  if (!local || local->empty()) return std::nullopt;
  const fs::path root = fs::path(*local) / "openvr";
  return OpenVrFolders{root, root / "config", root / "logs"};
}

json read_object_or_empty(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || size > max_settings_file) return json::object();
  auto text = files::read(path);
  if (!text) return json::object();
  json parsed = json::parse(*text, nullptr, false);
  return parsed.is_object() ? parsed : json::object();
}

void merge_setting(json& root, const std::string& section, const std::string& key, json value) {
  auto& target = root[section];
  if (!target.is_object()) target = json::object();
  target[key] = std::move(value);
}

std::string to_file_text(const json& root) { return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n"; }

void write_null_driver_config(const fs::path& steamvr_root) {
  const auto folders = openvr_folders();
  if (!folders) return;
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

  json settings = read_object_or_empty(folders->settings_file());
  for (const auto& s : null_driver_settings()) merge_setting(settings, s.section, s.key, s.value);
  (void)files::write_atomic(folders->settings_file(), to_file_text(settings));

  if (!has_room(folders->room_file())) (void)files::write_atomic(folders->room_file(), to_file_text(default_room()));
}

}  // namespace quorix::steamvr
