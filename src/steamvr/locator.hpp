#pragma once
#include <filesystem>
#include <optional>

namespace quorix::steamvr {

// The vrstartup.exe to start: the launcher's own SteamVR copy under LOCALAPPDATA first,
// then a SteamVR installed by Steam. Nothing when none exists.
std::optional<std::filesystem::path> locate_vrstartup();

}  // namespace quorix::steamvr
