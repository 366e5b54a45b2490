/*
 * Resets SteamVR's per-user configuration: stops its processes, deletes the settings and room
 * files, derives the SteamVR folder from vrstartup.exe's location, writes the null-driver
 * configuration, then optionally relaunches and waits for vrserver.exe, sending a progress event
 * before each step.
 */
#include "steamvr/reset_config.hpp"

#include <filesystem>

#include "steamvr/locator.hpp"
#include "steamvr/openvr_files.hpp"
#include "steamvr/processes.hpp"
#include "steamvr/progress.hpp"
#include "steamvr/startup.hpp"
#include "steamvr/vrserver.hpp"

namespace quorix::steamvr {

namespace fs = std::filesystem;

namespace {

constexpr const char* no_localappdata = "LOCALAPPDATA introuvable";
constexpr const char* no_root = "Impossible de déduire le dossier SteamVR";
constexpr const char* reset_done = "Configuration SteamVR réinitialisée";

// The folder two levels above vrstartup.exe's (…/SteamVR/bin/win64/vrstartup.exe).
std::optional<fs::path> steamvr_root(const fs::path& vrstartup) {
  const fs::path win64 = vrstartup.parent_path();
  const fs::path bin = win64.parent_path();
  const fs::path root = bin.parent_path();
  // Example: C:/S/SteamVR/bin/win64/vrstartup.exe gives C:/S/SteamVR; C:/vrstartup.exe gives C:/
  // twice, and equal parents mark a path that is too short.
  if (win64.empty() || bin.empty() || root.empty() || bin == win64 || root == bin) return std::nullopt;
  return root;
}

}  // namespace

std::expected<void, std::string> reset_steamvr_config(bool restart) {
  emit_progress("stopping", "Arrêt de SteamVR…");
  stop_steamvr_processes();
  // Drops the cached running answer so that later checks see the stopped state.
  invalidate_vrserver_check();

  emit_progress("checking", "Suppression de l'ancienne configuration…");
  const auto folders = openvr_folders();
  if (!folders) return std::unexpected(no_localappdata);
  std::error_code ec;
  // Errors land in ec and are ignored, so a missing file is fine; deleting first makes the write
  // below start from empty objects and lay down the default room.
  fs::remove(folders->settings_file(), ec);
  fs::remove(folders->room_file(), ec);

  emit_progress("checking", "Recherche du dossier SteamVR…");
  const auto vrstartup = locate_vrstartup();
  if (!vrstartup) return not_found();
  const auto root = steamvr_root(*vrstartup);
  if (!root) return std::unexpected(no_root);

  emit_progress("checking", "Application de la configuration null driver…");
  if (auto written = write_null_driver_config(*root); !written) return std::unexpected(written.error());
  if (!restart) {
    emit_progress("ready", reset_done);
    return {};
  }
  if (auto launched = launch_with_progress(*vrstartup, "Redémarrage de SteamVR…"); !launched) return launched;
  if (auto ready = wait_for_vrserver(); !ready) return ready;
  emit_progress("ready", reset_done);
  return {};
}

}  // namespace quorix::steamvr
