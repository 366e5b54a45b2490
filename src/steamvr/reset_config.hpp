#pragma once
#include <expected>
#include <string>

namespace quorix::steamvr {

// Stops SteamVR, deletes its settings and room files, writes the null-driver configuration
// for the SteamVR copy found, and restarts SteamVR when asked, with steamvr_startup events.
// The old files are gone even when a later step fails.
std::expected<void, std::string> reset_steamvr_config(bool restart);

}  // namespace quorix::steamvr
