#pragma once
// SteamVR's own windows (those of vrmonitor.exe): kept hidden in hidden mode, shown for
// tracker pairing.
#include <expected>
#include <string>
#include <vector>

#include "platform/services.hpp"
#include "platform/top_windows.hpp"

namespace quorix::steamvr {

// Top-level windows with a title whose program path ends with vrmonitor.exe, in
// enumeration order.
std::vector<platform::top_windows::TopWindow> steamvr_windows();

// One pass of the window hider: in hidden mode, unless the pairing window is open and
// when vrserver.exe runs, hides every visible SteamVR window.
void hide_windows_pass();

// The window hider: a pass every 2 s on a service of its own.
platform::services::Service& window_hider();
// Starts the hider once per process; later calls do nothing.
void start_window_hider();

// Shows SteamVR's window for pairing, starting SteamVR first when its server does not
// run; the hider leaves the window alone until the pairing closes.
std::expected<void, std::string> open_steamvr_pairing();
void close_steamvr_pairing();

}  // namespace quorix::steamvr
