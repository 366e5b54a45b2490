#pragma once
// The tracker mouse's part in each cycle of the tracker loop.
namespace quorix::mouse {

// Hands the loop its mouse steps: the start-up activation and the clicks when a tracker is
// connected, then the pointer update and the overlay move, every cycle; switching off when
// SteamVR stops. Call before the loop starts; a second call starts the start-up activation
// afresh (for tests).
void install_loop_hooks();

}  // namespace quorix::mouse
