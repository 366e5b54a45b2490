#pragma once
// The running SteamVR's settings, reached through the runtime connection's settings interface.
#include <expected>
#include <memory>
#include <string>

#include "steamvr/live_settings.hpp"

namespace quorix::vr {

// Opens the connection and checks that the settings interface answers; the error says why not.
// Each call of the result takes the connection lock for its own duration.
std::expected<std::unique_ptr<steamvr::LiveSettings>, std::string> open_runtime_settings();

// Makes steamvr::open_live_settings() reach the runtime's settings (the start-up step).
void install_live_settings_opener();

}  // namespace quorix::vr
