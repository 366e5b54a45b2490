#pragma once
// Starting installed programs and removing them again.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::software {

// Starts the program at the (%NAME%-expanded) path, detached, with no arguments. SteamVR's
// vrstartup, the hot-folder print program and a program it started that still runs are
// not started a second time.
std::expected<void, std::string> launch_software(const std::string& exe_path);

// The paths, as the callers of launch_software wrote them, of the programs it started
// that still run.
std::vector<std::string> running_programs();

// Whether DNP's hot-folder print program runs (tasklist finds HotFolderPrint.exe).
bool hot_folder_print_running();

// The program and arguments an uninstall string from the uninstall registry stands for.
struct UninstallCommand {
  std::string program;
  std::vector<std::string> args;
  friend bool operator==(const UninstallCommand&, const UninstallCommand&) = default;
};
UninstallCommand parse_uninstall_string(std::string_view uninstall_string);

// Runs a product's uninstaller and waits for it, reporting through install_event under `id`.
std::expected<void, std::string> run_uninstaller(const std::string& id, const std::string& uninstall_string);

// Stops SteamVR and removes the launcher's SteamVR copy with SteamVR's per-user folders.
std::expected<void, std::string> uninstall_steamvr(const std::string& install_dir);

}  // namespace quorix::software
