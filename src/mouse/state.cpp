/*
 * Implements the process-wide mouse state. The mutex and the state slot are function-local statics
 * reached through detail, and with_state holds the mutex around each access to the slot. The file
 * also maps click inputs to and from their names, matches pointer settings against the named
 * presets, and builds the JSON snapshot sent to the UI.
 */
#include "mouse/state.hpp"

#include <cmath>

#include "base/events.hpp"

namespace quorix::mouse {

namespace {
// Indexed by the ClickInput value, so this order must match the enum's order.
constexpr const char* click_names[] = {"none", "trigger", "grip", "menu", "trackpad", "thumb", "system"};
}

const char* click_input_name(ClickInput input) { return click_names[static_cast<std::size_t>(input)]; }

std::optional<ClickInput> click_input_named(const std::string& name) {
  for (std::size_t i = 0; i < std::size(click_names); ++i)
    if (name == click_names[i]) return static_cast<ClickInput>(i);
  return std::nullopt;
}

std::optional<std::string> preset_of(const PointerSettings& pointer) {
  auto near = [](float a, float b) { return std::fabs(a - b) < 1e-4f; };
  for (const auto& p : presets) {
    const Vec3 a = p.pointer.tip_offset, b = pointer.tip_offset;
    if (p.pointer.forward_axis == pointer.forward_axis && near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z))
      return p.name;
  }
  return std::nullopt;
}

ordered_json snapshot(const std::optional<MouseState>& state) {
  // Read in place: the state holds the monitors and planes, which a snapshot does not need.
  static const MouseState none{};
  const MouseState& s = state ? *state : none;
  ordered_json o;
  o["calibrated"] = !s.planes.empty();
  o["active"] = s.active;
  o["tracker_index"] = s.controlled_tracker ? ordered_json(*s.controlled_tracker) : ordered_json(nullptr);
  o["click_input"] = click_input_name(s.click_input);
  o["pointer_axis_label"] = axis_label(s.pointer.forward_axis);
  const Vec3 t = s.pointer.tip_offset;
  o["tip_offset"] = ordered_json::array({metres_json(t.x), metres_json(t.y), metres_json(t.z)});
  const auto preset = preset_of(s.pointer);
  o["preset"] = preset ? ordered_json(*preset) : ordered_json(nullptr);
  return o;
}

void emit_state(const ordered_json& snapshot) { events::sink().emit("mouse_control_state", snapshot); }

namespace detail {
std::mutex& state_mutex() {
  static std::mutex m;
  return m;
}
// Empty until first filled; reset_state empties it again.
std::optional<MouseState>& state_slot() {
  static std::optional<MouseState> s;
  return s;
}
}  // namespace detail

void reset_state() {
  with_state([](std::optional<MouseState>& s) { s.reset(); });
}

}  // namespace quorix::mouse
