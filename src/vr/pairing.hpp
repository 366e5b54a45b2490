#pragma once
// Pairing a tracker to a free USB receiver through SteamVR's driver mailbox: discovery picks a
// dongle that is paired with nothing, then a thread keeps it in pairing mode, re-armed every
// 5 s, for up to 120 s or until stopped.
#include <chrono>
#include <expected>
#include <string>

namespace quorix::vr {

// The serial of the dongle put in pairing mode, or "en cours" when pairing already runs.
std::expected<std::string, std::string> start_tracker_pairing();
void stop_tracker_pairing();
bool is_tracker_pairing();

// The length of a "second" of the pairing thread's timing (re-arm period, overall limit, stop
// checks): 1 s, or QUORIX_PAIRING_SECOND_MS when set, so that tests run the same path fast.
std::chrono::milliseconds pairing_second();

}  // namespace quorix::vr
