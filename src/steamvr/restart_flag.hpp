#pragma once

namespace quorix::steamvr {

// A SteamVR setting changed that only takes effect after SteamVR restarts. Raised by
// whoever changes such a setting; cleared by a restart or by the UI.
void mark_restart_needed();
bool restart_needed();
void clear_restart_needed();

}  // namespace quorix::steamvr
