#pragma once
// Starting and restarting SteamVR with steamvr_startup progress events.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::steamvr {

// How long a start waits for vrserver.exe: 30 s, or QUORIX_STEAMVR_START_TIMEOUT_MS
// (a positive number of milliseconds) when set, so that tests need not wait that long.
std::chrono::milliseconds start_timeout();

// Polls for vrserver.exe every 500 ms, sending "waiting" with the elapsed seconds, until
// it runs or the start time-out passes (then "error" and the time-out failure).
std::expected<void, std::string> wait_for_vrserver();

// Sends "error" with the text that asks to install SteamVR; the failure to return.
std::unexpected<std::string> not_found();

// Sends "launching" with the message and starts vrstartup.exe; a start that fails sends
// "error" with its text, which is also the failure.
std::expected<void, std::string> launch_with_progress(const std::filesystem::path& vrstartup,
                                                      const std::string& launching_message);

std::expected<void, std::string> start_steamvr();
std::expected<void, std::string> restart_steamvr();

// The start-up step: starts SteamVR without waiting and without events when its start-up
// option is on and vrserver.exe does not run. A missing SteamVR is skipped silently.
void launch_at_startup();

}  // namespace quorix::steamvr
