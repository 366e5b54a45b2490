#pragma once
// The standing play area SteamVR needs without a headset: a 2 m square with 2 m walls around
// the origin, written live when the runtime reports no valid one (or when forced).
#include <expected>
#include <string>

#include "vr/connection.hpp"

namespace quorix::vr {

// True when a play area was written. Opens the connection first.
std::expected<bool, std::string> setup_standing_chaperone(bool force);

// The same under the caller's lock, unforced, once per connection; outcomes go to standard error.
void run_automatic_chaperone(Connection& c);

}  // namespace quorix::vr
