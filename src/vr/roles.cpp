/*
 * Holds the offered roles with their labels and short keys, and reads and writes tracker roles.
 * role_map parses the trackers section of SteamVR's settings file into serial-to-role pairs and
 * keeps them for 2 s under a mutex. set_tracker_role writes through the running SteamVR's settings
 * or else edits that file, then drops the cache so the next role_map re-reads, and records the
 * role in the launcher's tracker_roles.json. Every file read passes through read_bounded and its
 * size limit.
 */
#include "vr/roles.hpp"

#include <chrono>
#include <mutex>
#include <optional>

#include "base/bounded_json.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"
#include "steamvr/restart_flag.hpp"
#include "steamvr/settings_search.hpp"
#include "steamvr/vrserver.hpp"
#include "vr/live_settings.hpp"
#include "vr/manifests.hpp"
#include "vr/messages.hpp"

namespace quorix::vr {

namespace fs = std::filesystem;

// A hand role is the handed role and a controller role joined by a comma; role_label answers from
// this table first, so the empty role reads as Aucun.
const std::array<RoleRow, 20> available_roles = {{
    {"", "Aucun"},
    {"TrackerRole_Handed", "Main"},
    {"TrackerRole_Handed,TrackedControllerRole_LeftHand", "Main gauche"},
    {"TrackerRole_Handed,TrackedControllerRole_RightHand", "Main droite"},
    {"TrackerRole_LeftFoot", "Pied gauche"},
    {"TrackerRole_RightFoot", "Pied droit"},
    {"TrackerRole_LeftShoulder", "Épaule gauche"},
    {"TrackerRole_RightShoulder", "Épaule droite"},
    {"TrackerRole_LeftElbow", "Coude gauche"},
    {"TrackerRole_RightElbow", "Coude droit"},
    {"TrackerRole_LeftKnee", "Genou gauche"},
    {"TrackerRole_RightKnee", "Genou droit"},
    {"TrackerRole_LeftWrist", "Poignet gauche"},
    {"TrackerRole_RightWrist", "Poignet droit"},
    {"TrackerRole_LeftAnkle", "Cheville gauche"},
    {"TrackerRole_RightAnkle", "Cheville droite"},
    {"TrackerRole_Waist", "Taille"},
    {"TrackerRole_Chest", "Poitrine"},
    {"TrackerRole_Camera", "Caméra"},
    {"TrackerRole_Keyboard", "Clavier"},
}};

// Every offered role except the empty one and the plain handed role, the right hand ahead of the
// left.
const std::array<const char*, 18> auto_role_order = {
    "TrackerRole_Handed,TrackedControllerRole_RightHand",
    "TrackerRole_Handed,TrackedControllerRole_LeftHand",
    "TrackerRole_Waist",
    "TrackerRole_LeftFoot",
    "TrackerRole_RightFoot",
    "TrackerRole_Chest",
    "TrackerRole_LeftShoulder",
    "TrackerRole_RightShoulder",
    "TrackerRole_LeftElbow",
    "TrackerRole_RightElbow",
    "TrackerRole_LeftKnee",
    "TrackerRole_RightKnee",
    "TrackerRole_LeftWrist",
    "TrackerRole_RightWrist",
    "TrackerRole_LeftAnkle",
    "TrackerRole_RightAnkle",
    "TrackerRole_Camera",
    "TrackerRole_Keyboard",
};

namespace {

// Keys built by tracker_settings_key contain this word; roles_from_settings takes what follows its
// first occurrence as the serial, so /devices/htc/vive_trackerABC123 yields ABC123.
constexpr const char* tracker_word = "vive_tracker";
constexpr const char* trackers_section = "trackers";
constexpr auto cache_life = std::chrono::milliseconds(2000);
// Settings and role files are a few kilobytes; anything far larger is not one of them.
constexpr std::uintmax_t max_file_size = 16u << 20;

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// An empty read_at marks the copy as stale, which is how invalidate_role_map forces a re-read; the
// mutex guards both members.
struct RoleCache {
  std::mutex mutex;
  std::optional<std::chrono::steady_clock::time_point> read_at;
  RoleMap roles;
};

RoleCache& cache() {
  static RoleCache c;
  return c;
}

// An empty optional when the file does not exist, an error when its size cannot be read, exceeds
// max_file_size or files::read fails, and the bytes otherwise; callers treat the empty optional as
// an absent file, not a failure.
std::expected<std::optional<std::string>, std::string> read_bounded(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::unexpected(ec.message());
  if (size > max_file_size) return std::unexpected(std::string("fichier trop volumineux"));
  auto bytes = files::read(path);
  if (!bytes) return std::unexpected(std::string("illisible"));
  return bytes;
}

// Anything but an object whose trackers section is an object gives an empty map; keys without the
// tracker word and non-string values are skipped.
RoleMap roles_from_settings(const json& settings) {
  RoleMap out;
  if (!settings.is_object() || !settings.contains(trackers_section) || !settings[trackers_section].is_object())
    return out;
  for (const auto& [key, value] : settings[trackers_section].items()) {
    const auto at = key.find(tracker_word);
    if (at == std::string::npos || !value.is_string()) continue;
    out[key.substr(at + std::string_view(tracker_word).size())] = value.get<std::string>();
  }
  return out;
}

// No settings file, a read error or an oversized file gives an empty map rather than an error.
RoleMap read_role_file() {
  const auto path = steamvr::find_settings_file();
  if (!path) return {};
  auto bytes = read_bounded(*path);
  if (!bytes || !*bytes) return {};
  return roles_from_settings(bounded_json::parse_or_discarded(**bytes, bounded_json::settings_file));
}

fs::path remembered_file() { return folders::data_folder() / "tracker_roles.json"; }

// When vrserver is not running this fails at once, so set_tracker_role falls back to the file. An
// empty role removes the key instead of storing an empty string; the runtime's error code is
// appended to the message.
std::expected<void, std::string> write_live(const std::string& serial, const std::string& role) {
  if (!steamvr::vrserver_running()) return std::unexpected(std::string(messages::steamvr_not_started));
  auto settings = open_runtime_settings();
  if (!settings) return std::unexpected(settings.error());
  const std::string key = tracker_settings_key(serial);
  if (role.empty()) {
    if (auto removed = (*settings)->remove_key(trackers_section, key); !removed)
      return std::unexpected(messages::remove_key_failed + std::to_string(removed.error()) + ")");
    return {};
  }
  if (auto set = (*settings)->set_string(trackers_section, key, role); !set)
    return std::unexpected(messages::set_string_failed + std::to_string(set.error()) + ")");
  return {};
}

// Rewrites the whole settings file with one key changed. A found path with no file behind it
// starts from an empty object; unparsable content, a non-object root or a non-object trackers
// entry stops with an error before anything is written.
std::expected<void, std::string> write_file(const std::string& serial, const std::string& role) {
  const auto path = steamvr::find_settings_file();
  if (!path) return std::unexpected(messages::settings_missing);
  auto bytes = read_bounded(*path);
  if (!bytes) return std::unexpected(messages::reading + path->string() + " : " + bytes.error());
  json settings = json::object();
  if (*bytes) {
    auto parsed = bounded_json::parse(**bytes, bounded_json::settings_file);
    if (!parsed) return std::unexpected(messages::malformed_settings + parsed.error());
    settings = std::move(*parsed);
  }
  if (!settings.is_object()) return std::unexpected(messages::settings_root);
  if (settings.contains(trackers_section) && !settings[trackers_section].is_object())
    return std::unexpected(messages::trackers_section);
  // operator[] inserts null when the section is absent, which the next line turns into an empty
  // object.
  json& trackers = settings[trackers_section];
  if (trackers.is_null()) trackers = json::object();
  if (role.empty())
    trackers.erase(tracker_settings_key(serial));
  else
    trackers[tracker_settings_key(serial)] = role;
  if (auto w = write_json_file(*path, settings); !w)
    return std::unexpected(messages::writing + path->string() + " : " + w.error());
  return {};
}

// Empty optional only when the content is not a JSON object; entries whose role is not a string
// are dropped and the rest kept.
std::optional<RoleMap> parse_remembered(const std::string& bytes) {
  const json parsed = bounded_json::parse_or_discarded(bytes, bounded_json::record_file);
  if (!parsed.is_object()) return std::nullopt;
  RoleMap out;
  for (const auto& [serial, role] : parsed.items())
    if (role.is_string()) out[serial] = role.get<std::string>();
  return out;
}

// Failures are only logged, never returned. A missing file counts as empty content, which must
// still pass the record bounds check.
void remember(const std::string& serial, const std::string& role) {
  RoleMap remembered;
  auto bytes = read_bounded(remembered_file());
  // A file that cannot be read, or is over the bounds, is left as it is.
  if (!bytes) return log::line("tracker_roles.json: " + bytes.error());
  if (auto fits = bounded_json::check(bytes->value_or(""), bounded_json::record_file); !fits)
    return log::line("tracker_roles.json: " + fits.error());
  if (*bytes) {
    auto parsed = parse_remembered(**bytes);
    // A file that does not parse is kept aside whole rather than replaced by the one entry known now.
    if (!parsed && !files::write_atomic(fs::path(remembered_file()).concat(".malformed"), **bytes)) return;
    // Once the copy aside is written, a malformed file is replaced by a map holding only the
    // current entry.
    remembered = parsed.value_or(RoleMap{});
  }
  const RoleMap before = remembered;
  if (role.empty())
    remembered.erase(serial);
  else
    remembered[serial] = role;
  // No write when nothing changes, such as clearing a serial never remembered.
  if (remembered == before) return;
  if (auto w = write_json_file(remembered_file(), json(remembered)); !w) log::line("tracker_roles.json: " + w.error());
}

}  // namespace

// TrackerRole_Handheld gives Main, TrackerRole_Foo gives Foo, and a string without the prefix
// comes back unchanged.
std::string role_label(const std::string& role) {
  for (const auto& row : available_roles)
    if (role == row.key) return row.label;
  if (role == "TrackerRole_Handheld" || role.starts_with("TrackerRole_Handed")) {
    if (contains(role, "LeftHand")) return "Main gauche";
    if (contains(role, "RightHand")) return "Main droite";
    return "Main";
  }
  constexpr std::string_view prefix = "TrackerRole_";
  return role.starts_with(prefix) ? role.substr(prefix.size()) : role;
}

// Every handheld or handed role shares handheld_object whatever its hand; the empty role and
// unlisted roles give an empty key.
std::string role_key(const std::string& role) {
  static const std::pair<const char*, const char*> keys[] = {
      {"TrackerRole_LeftFoot", "left_foot"},
      {"TrackerRole_RightFoot", "right_foot"},
      {"TrackerRole_LeftShoulder", "left_shoulder"},
      {"TrackerRole_RightShoulder", "right_shoulder"},
      {"TrackerRole_LeftElbow", "left_elbow"},
      {"TrackerRole_RightElbow", "right_elbow"},
      {"TrackerRole_LeftKnee", "left_knee"},
      {"TrackerRole_RightKnee", "right_knee"},
      {"TrackerRole_LeftWrist", "left_wrist"},
      {"TrackerRole_RightWrist", "right_wrist"},
      {"TrackerRole_LeftAnkle", "left_ankle"},
      {"TrackerRole_RightAnkle", "right_ankle"},
      {"TrackerRole_Waist", "waist"},
      {"TrackerRole_Chest", "chest"},
      {"TrackerRole_Camera", "camera"},
      {"TrackerRole_Keyboard", "keyboard"},
  };
  for (const auto& [name, key] : keys)
    if (role == name) return key;
  if (role == "TrackerRole_Handheld" || role.starts_with("TrackerRole_Handed")) return "handheld_object";
  return {};
}

std::string tracker_settings_key(const std::string& serial) { return "/devices/htc/vive_tracker" + serial; }

// Returns a copy, served while the last read is under 2000 ms old; the file is read with the lock
// held, so concurrent callers wait for one read.
RoleMap role_map() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  const auto now = std::chrono::steady_clock::now();
  if (c.read_at && now >= *c.read_at && now - *c.read_at < cache_life) return c.roles;
  c.roles = read_role_file();
  c.read_at = now;
  return c.roles;
}

void invalidate_role_map() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.read_at.reset();
}

RoleMap remembered_roles() {
  auto bytes = read_bounded(remembered_file());
  if (!bytes || !*bytes) return {};
  return parse_remembered(**bytes).value_or(RoleMap{});
}

// Compares against role_map, which can be up to 2 s old, and returns at once when the tracker
// already holds the role or when clearing a role it does not hold. Any live-write failure is
// logged and retried through the file; only the file's error reaches the caller.
std::expected<void, std::string> set_tracker_role(const std::string& serial, const std::string& role) {
  const RoleMap current = role_map();
  const auto held = current.find(serial);
  if ((held == current.end() && role.empty()) || (held != current.end() && held->second == role)) return {};
  bool live = false;
  if (auto written = write_live(serial, role); written) {
    live = true;
  } else {
    log::line("IVRSettings failed, falling back to file: " + written.error());
    if (auto file = write_file(serial, role); !file) return file;
  }
  invalidate_role_map();
  remember(serial, role);
  if (live) steamvr::mark_restart_needed();
  return {};
}

}  // namespace quorix::vr
