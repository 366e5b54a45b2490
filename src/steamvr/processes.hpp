#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::steamvr {

// Forces every SteamVR process (with its children) to end, then pauses 800 ms so that
// the system lets go of their files and devices. Failures are ignored.
void stop_steamvr_processes();

// Starts vrstartup.exe with no arguments, detached and not waited for.
std::expected<void, std::string> launch_vrstartup(const std::filesystem::path& vrstartup);

}  // namespace quorix::steamvr
