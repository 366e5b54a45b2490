/*
 * Applies a fixed table of SteamVR settings meant to keep its resource use low. While vrserver
 * runs and a live settings connection opens, each entry is read back and written only when it
 * differs; entries that fail either step are logged and skipped. When nothing applies live, or
 * SteamVR is not running, every entry is merged into the settings file found on disk, which is
 * then replaced atomically. The restart flag is set only by a live write of an entry that needs a
 * restart, and cleared after the file path ends, or when no settings file is found.
 */
#include "steamvr/low_resource_profile.hpp"

#include <cmath>
#include <filesystem>
#include <optional>

#include "base/log.hpp"
#include "base/text.hpp"
#include "core/files.hpp"
#include "steamvr/live_settings.hpp"
#include "steamvr/openvr_files.hpp"
#include "steamvr/restart_flag.hpp"
#include "steamvr/settings_search.hpp"
#include "steamvr/vrserver.hpp"

namespace quorix::steamvr {

namespace fs = std::filesystem;

namespace {

using std::int32_t;
using namespace std::string_view_literals;

constexpr float float_tolerance = 1.1920929e-7f;

constexpr const char* nothing_applied = "IVRSettings n'a rien appliqué, fallback fichier";
constexpr const char* malformed = "steamvr.vrsettings malformé : ";  // + path + " : " + parser's text
constexpr const char* creating = "Création ";                        // + folder + " : " + cause
constexpr const char* serialising = "Sérialisation : ";              // + cause
constexpr const char* writing = "Écriture ";                         // + path + " : " + cause
constexpr const char* invalid_utf8 = "GetString: UTF-8 invalide";

// Each entry carries section, key, a typed value and whether changing it needs SteamVR restarted;
// the value's type picks the getter and setter used in holds and write_live.
constexpr std::array<ProfileEntry, profile_size> table = {{
    {"steamvr", "requireHmd", false, true},
    {"steamvr", "activateMultipleDrivers", true, true},
    {"steamvr", "forcedDriver", "null"sv, true},
    {"driver_null", "enable", true, true},
    {"driver_null", "displayFrequency", 60.0f, true},
    {"driver_null", "renderWidth", int32_t{16}, true},
    {"driver_null", "renderHeight", int32_t{16}, true},
    {"direct_mode", "enable", false, true},
    {"steamvr", "enableHomeApp", false, false},
    {"steamvr", "renderTargetMultiplier", 0.5f, false},
    {"steamvr", "supersampleManualOverride", true, false},
    {"steamvr", "supersampleScale", 0.5f, false},
    {"steamvr", "allowSupersampleFiltering", false, false},
    {"steamvr", "motionSmoothing", false, false},
    {"steamvr", "mirrorView", int32_t{0}, false},
    {"steamvr", "startDashboardFromAppLaunch", false, false},
    {"steamvr", "sendSystemButtonToAllApps", true, true},
    {"steamvr", "neverKillProcesses", true, false},
    {"steamvr", "enablePerformanceGraph", false, false},
    {"perfcheck", "perfGraphInHMD", false, false},
    {"perfcheck", "heuristicActive", false, false},
    {"camera", "enableCamera", false, false},
    {"power", "pauseCompositorOnStandby", true, false},
    {"dashboard", "enableDashboard", false, false},
    {"notifications", "DoNotDisturb", true, false},
    {"input", "showOnboarding", false, false},
    {"steamvr", "hasSeenRoomSetup", true, false},
    {"steamvr", "firstTimeUseComplete", true, false},
    {"steamvr", "loggingLevel", int32_t{0}, false},
}};

// Builds the error text from a call prefix that ends in an opening parenthesis: "GetBool (code "
// and 3 give "GetBool (code 3)".
std::string code_text(const char* call, int code) { return std::string(call) + std::to_string(code) + ")"; }

// The lossy conversion returns the input unchanged only when every byte sequence was valid UTF-8.
bool valid_utf8(std::string_view bytes) { return text::utf8_lossy(bytes) == bytes; }

// Whether the entry already holds its value, read with the getter of its type.
std::expected<bool, std::string> holds(LiveSettings& live, const ProfileEntry& e) {
  const std::string section(e.section), key(e.key);
  return std::visit(
      [&](const auto& want) -> std::expected<bool, std::string> {
        using T = std::decay_t<decltype(want)>;
        if constexpr (std::is_same_v<T, bool>) {
          auto got = live.get_bool(section, key);
          if (!got) return std::unexpected(code_text("GetBool (code ", got.error()));
          return *got == want;
        } else if constexpr (std::is_same_v<T, int32_t>) {
          auto got = live.get_int32(section, key);
          if (!got) return std::unexpected(code_text("GetInt32 (code ", got.error()));
          return *got == want;
        } else if constexpr (std::is_same_v<T, float>) {
          auto got = live.get_float(section, key);
          if (!got) return std::unexpected(code_text("GetFloat (code ", got.error()));
          // Floats are compared with float_tolerance, since a value stored and read back may not
          // match bit for bit.
          return std::fabs(*got - want) <= float_tolerance;
        } else {
          auto got = live.get_string(section, key);
          if (!got) return std::unexpected(code_text("GetString (code ", got.error()));
          // A string that is not valid UTF-8 is reported as an error rather than compared, so the
          // entry is skipped.
          if (!valid_utf8(*got)) return std::unexpected(invalid_utf8);
          return *got == want;
        }
      },
      e.value);
}

std::expected<void, std::string> write_live(LiveSettings& live, const ProfileEntry& e) {
  const std::string section(e.section), key(e.key);
  return std::visit(
      [&](const auto& want) -> std::expected<void, std::string> {
        using T = std::decay_t<decltype(want)>;
        std::expected<void, int> done;
        const char* call = nullptr;
        if constexpr (std::is_same_v<T, bool>) {
          // The comma operator keeps the call and the error prefix together in one statement per
          // type.
          done = live.set_bool(section, key, want), call = "SetBool failed (code ";
        } else if constexpr (std::is_same_v<T, int32_t>) {
          done = live.set_int32(section, key, want), call = "SetInt32 failed (code ";
        } else if constexpr (std::is_same_v<T, float>) {
          done = live.set_float(section, key, want), call = "SetFloat failed (code ";
        } else {
          done = live.set_string(section, key, std::string(want)), call = "SetString failed (code ";
        }
        if (!done) return std::unexpected(code_text(call, done.error()));
        return {};
      },
      e.value);
}

void skipped(const ProfileEntry& e, const std::string& error) {
  log::line("réglage " + std::string(e.section) + "." + std::string(e.key) + " ignoré: " + error);
}

// applied counts entries that already held their value as well as those written; an entry that
// fails to read or write is logged and not counted.
ProfileResult apply_live(LiveSettings& live) {
  ProfileResult result;
  for (const auto& e : table) {
    auto same = holds(live, e);
    if (!same) {
      skipped(e, same.error());
      continue;
    }
    if (!*same) {
      if (auto written = write_live(live, e); !written) {
        skipped(e, written.error());
        continue;
      }
      // Only an entry actually written can raise the restart flag; one already holding its value
      // leaves it as it was.
      result.needs_steamvr_restart = result.needs_steamvr_restart || e.needs_restart;
    }
    ++result.applied;
  }
  return result;
}

// A float is widened to double for JSON, and the string_view is copied into a string so the JSON
// value owns its text.
json file_value(const ProfileEntry& e) {
  return std::visit(
      [](const auto& v) -> json {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string_view>)
          return std::string(v);
        else if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>)
          return static_cast<double>(v);
        else
          return v;
      },
      e.value);
}

// A file that does not parse is reported, never replaced: the profile is no reason to lose
// what SteamVR keeps there.
std::expected<json, std::string> read_settings(const fs::path& file) {
  auto settings = read_settings_object(file);
  if (settings) return std::move(*settings);
  // Only a parse failure gets the malformed prefix; any other failure passes its text through
  // unchanged.
  if (settings.error().fault == bounded_json::FileError::not_json)
    return std::unexpected(malformed + settings.error().text);
  return std::unexpected(std::move(settings.error().text));
}

std::expected<ProfileResult, std::string> apply_to_file() {
  const auto file = find_settings_file();
  // With no settings file located there is nothing to write: zero entries applied, no error, and
  // the restart flag cleared.
  if (!file) {
    clear_restart_needed();
    return ProfileResult{};
  }
  const auto folder = file->parent_path();
  if (auto made = files::ensure_folder(folder); !made)
    return std::unexpected(creating + folder.string() + " : " + made.error());
  auto settings = read_settings(*file);
  if (!settings) return std::unexpected(settings.error());
  // Every entry is merged, whatever the file held before, so the result reports the full table as
  // applied.
  for (const auto& e : table) merge_setting(*settings, std::string(e.section), std::string(e.key), file_value(e));
  std::string bytes;
  // Serialising can throw json::exception; it is caught and returned as error text, so nothing is
  // written.
  try {
    bytes = settings->dump(2);
  } catch (const json::exception& e) {
    return std::unexpected(serialising + std::string(e.what()));
  }
  // The file is written only after the whole document has serialised, with a trailing newline.
  if (auto written = files::write_atomic(*file, bytes + "\n"); !written)
    return std::unexpected(writing + file->string() + " : " + written.error());
  clear_restart_needed();
  return ProfileResult{static_cast<int>(profile_size), false};
}

}  // namespace

// Returns a reference to the table, which has static storage and outlives every caller.
const std::array<ProfileEntry, profile_size>& low_resource_profile() { return table; }

ordered_json to_json(const ProfileResult& r) {
  return {{"applied", r.applied}, {"needs_steamvr_restart", r.needs_steamvr_restart}};
}

std::expected<ProfileResult, std::string> apply_low_resource_profile() {
  // The live path is tried only when vrserver runs and an opener gives a connection; a null
  // connection falls through to the file quietly.
  if (vrserver_running()) {
    if (auto live = open_live_settings()) {
      const auto result = apply_live(*live);
      // A live pass that applied nothing is treated as a failure of the connection and logged
      // before the file fallback; a pass that applied anything is returned at once.
      if (result.applied > 0) {
        if (result.needs_steamvr_restart) mark_restart_needed();
        return result;
      }
      log::line(nothing_applied);
    }
  }
  return apply_to_file();
}

// Errors are only logged, never returned, so start-up continues whatever happens to the profile.
void apply_profile_at_startup() {
  const auto result = apply_low_resource_profile();
  if (!result) {
    log::line("profil ressources minimales ignoré: " + result.error());
    return;
  }
  log::line("profil ressources minimales appliqué (" + std::to_string(result->applied) +
            " réglages, restart SteamVR requis: " + (result->needs_steamvr_restart ? "true" : "false") + ")");
}

}  // namespace quorix::steamvr
