#pragma once
// Buttons as the runtime reports them: press and touch events kept as masks per device across
// listings, and the launcher's boolean actions read per input source.
#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "vr/connection.hpp"

namespace quorix::vr {

struct ButtonMasks {
  std::uint64_t pressed = 0;
  std::uint64_t touched = 0;
};

// Per device, in the order of action_names: trigger, grip, menu, trackpad click, trackpad
// touch, thumb, system.
using ActionFlags = std::array<bool, 7>;
using DeviceActions = std::array<ActionFlags, api::max_devices>;

// Drains the runtime's events into the masks. A quit event unloads the connection and gives
// the quit text.
std::expected<void, std::string> pump_events(Connection& c);

// A copy of the masks of every device.
std::array<ButtonMasks, api::max_devices> button_masks();

// Writes the action manifest and resolves the action set, the actions and the input sources;
// failures leave the connection usable and are written to standard error.
void register_input(Connection& c);
void forget_input_handles();

// The action flags of every device; all false in legacy-only mode or without resolved actions.
DeviceActions read_actions(Connection& c);

// Clears the masks (tests start from a known state).
void reset_button_masks();

}  // namespace quorix::vr
