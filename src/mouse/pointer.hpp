#pragma once
// The pointer tracker as the system mouse: activation, clicks, the cursor following the
// ray, and the pointer settings.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "mouse/state.hpp"
#include "vr/records.hpp"

namespace quorix::mouse {

std::expected<void, std::string> set_mouse_control(bool active, std::int64_t tracker_index);
std::expected<ordered_json, std::string> toggle_mouse_control();
std::expected<void, std::string> set_mouse_click_input(const std::string& input);

// Casts the ray of the controlled tracker and puts the cursor on the pixel it hits; the
// pixel, or nullopt when nothing moved (inactive, no plane, button held, no valid pose,
// no hit). Takes the state lock, then the runtime connection lock.
std::optional<std::pair<int, int>> update_pointer();

// What the left button should do: true to press, false to release, nullopt to stay. The
// controlled tracker is found wherever it stands in the list; a controlled tracker that is
// gone or disconnected releases a held button.
std::optional<bool> click_change(const MouseState& state, const std::vector<vr::TrackerRecord>& trackers);

// Presses or releases the button as `click_change` says.
void handle_clicks(const std::vector<vr::TrackerRecord>& trackers);

// Switches the pointer off (SteamVR stopped), releasing a held button; sends the state
// when it was on.
void switch_off();

std::expected<ordered_json, std::string> cycle_pointer_axis();
std::expected<ordered_json, std::string> set_pointer_preset(const std::string& preset);
std::expected<ordered_json, std::string> nudge_tip_offset(double dx, double dy, double dz);

}  // namespace quorix::mouse
