/*
 * Makes the controlled tracker drive the system mouse. Every read or change goes through
 * with_state and its single lock. Functions that notify the UI take a snapshot inside the lock and
 * publish it after the lock is released. update_pointer reads the tracker's pose, casts its ray at
 * the calibrated planes and moves the cursor. handle_clicks turns the chosen input of that tracker
 * into left-button presses, and while the button is held the cursor stays put. Pointer settings
 * change through change_pointer, which saves them and answers a fresh snapshot.
 */
#include "mouse/pointer.hpp"

#include <algorithm>
#include <cmath>

#include "mouse/calibration.hpp"
#include "mouse/messages.hpp"
#include "mouse/pose_reading.hpp"
#include "platform/app_window.hpp"
#include "platform/mouse_input.hpp"

namespace quorix::mouse {

namespace {

// none, and any value not listed, counts as not pressed.
bool pressed(const vr::TrackerRecord& r, ClickInput input) {
  switch (input) {
    case ClickInput::trigger: return r.trigger;
    case ClickInput::grip: return r.grip;
    case ClickInput::menu: return r.menu;
    case ClickInput::trackpad: return r.trackpad_pressed;
    case ClickInput::thumb: return r.thumb;
    case ClickInput::system: return r.system;
    case ClickInput::none: break;
  }
  return false;
}

// The flag is cleared whatever left_button returns, whereas handle_clicks keeps the flag until a
// call succeeds.
void release_held(MouseState& s) {
  if (!s.button_held) return;
  platform::mouse_input::left_button(false);
  s.button_held = false;
}

// The cursor dot is shown while the tracker drives the mouse, so the venue sees where it
// points even where the game draws no cursor.
void publish(const ordered_json& snap) {
  emit_state(snap);
  // The overlay is visible exactly while control is active; without an overlay window only the
  // event is sent.
  if (auto overlay = platform::find_window("cursor-overlay")) overlay->post_visible(snap["active"].get<bool>());
}

std::expected<ordered_json, std::string> change_pointer(const std::function<bool(MouseState&)>& change,
                                                        const char* refusal) {
  // An empty state is first filled from storage if possible; if the slot is still empty, the
  // lambda below creates a default state so the settings can still change.
  load_state_if_absent();
  const bool changed = with_state([&](std::optional<MouseState>& s) {
    if (!s) s.emplace();
    return change(*s);
  });
  // A refused change saves nothing.
  if (!changed) return std::unexpected(refusal);
  // The save runs after the state lock above has been released, and the answered snapshot is read
  // under a new lock afterwards.
  if (auto saved = save_pointer_settings(); !saved) return std::unexpected(saved.error());
  return with_state([](std::optional<MouseState>& s) { return snapshot(s); });
}

}  // namespace

std::expected<void, std::string> set_mouse_control(bool active, std::int64_t tracker_index) {
  // Example: -1 or 4294967296 is refused before any state is touched.
  if (tracker_index < 0 || tracker_index > UINT32_MAX) return std::unexpected(messages::tracker_out_of_range);
  std::string error;
  ordered_json snap;
  with_state([&](std::optional<MouseState>& s) {
    // void(error = ...) lets the early return keep the lambda's void type.
    if (!s) return void(error = messages::not_loaded);
    if (s->planes.empty()) return void(error = messages::calibrate_first);
    s->active = active;
    s->controlled_tracker = static_cast<std::uint32_t>(tracker_index);
    // A button left down would stay down for every program once nothing reads the tracker.
    if (!active) release_held(*s);
    // The snapshot is taken inside the lock and published after it, so the event and the overlay
    // call run without the state lock.
    snap = snapshot(s);
  });
  if (!error.empty()) return std::unexpected(error);
  publish(snap);
  return {};
}

std::expected<ordered_json, std::string> toggle_mouse_control() {
  std::string error;
  ordered_json snap;
  with_state([&](std::optional<MouseState>& s) {
    if (!s) return void(error = messages::not_loaded);
    if (s->planes.empty()) return void(error = messages::calibrate_first);
    s->active = !s->active;
    if (!s->active) release_held(*s);
    snap = snapshot(s);
  });
  if (!error.empty()) return std::unexpected(error);
  publish(snap);
  return snap;
}

std::expected<void, std::string> set_mouse_click_input(const std::string& name) {
  const auto input = click_input_named(name);
  if (!input) return std::unexpected(messages::unknown_click_input + name);
  return with_state([&](std::optional<MouseState>& s) -> std::expected<void, std::string> {
    if (!s) return std::unexpected(messages::not_loaded);
    // Any held button is released before the input changes, so a press made through the old input
    // cannot stay down.
    release_held(*s);
    s->click_input = *input;
    return {};
  });
}

std::optional<std::pair<int, int>> update_pointer() {
  auto moved = with_state([](std::optional<MouseState>& s) -> std::optional<std::pair<int, int>> {
    // While the button is held the cursor does not follow the ray, so the press keeps the pixel
    // where it landed.
    if (!s || !s->active || s->planes.empty() || !s->controlled_tracker || s->button_held) return std::nullopt;
    // read_pose takes the connection lock while the state lock is held, the order the state header
    // requires.
    const PoseReading reading = read_pose(*s->controlled_tracker);
    if (!reading.pose) return std::nullopt;
    const auto direction = forward_of(*reading.pose, s->pointer.forward_axis);
    if (!direction) return std::nullopt;
    const auto hit = cast_ray(s->planes, tip_of(*reading.pose, s->pointer.tip_offset), *direction, s->last_monitor);
    if (!hit) return std::nullopt;
    // Remembered so that the next cast prefers this monitor while it is still hit.
    s->last_monitor = hit->plane;
    // Under the state lock, so that a press and the position it lands on stay in order.
    platform::mouse_input::move_cursor(hit->x, hit->y);
    return std::make_pair(hit->x, hit->y);
  });
  // The overlay is moved after the state lock is released.
  if (moved)
    if (auto overlay = platform::find_window("cursor-overlay")) overlay->post_centre(moved->first, moved->second);
  return moved;
}

std::optional<bool> click_change(const MouseState& s, const std::vector<vr::TrackerRecord>& trackers) {
  if (!s.active || !s.controlled_tracker) return std::nullopt;
  const auto record = std::find_if(trackers.begin(), trackers.end(), [&](const vr::TrackerRecord& r) {
    return r.index == *s.controlled_tracker && r.connected;
  });
  // A controlled tracker that is missing or disconnected can only release a held button. This
  // check comes before the none input, so such a release happens even with no click input chosen.
  if (record == trackers.end()) return s.button_held ? std::optional<bool>(false) : std::nullopt;
  if (s.click_input == ClickInput::none) return std::nullopt;
  const bool down = pressed(*record, s.click_input);
  // Only a difference from the held flag is reported, so a steady press gives one press, not one
  // per cycle.
  if (down == s.button_held) return std::nullopt;
  return down;
}

void handle_clicks(const std::vector<vr::TrackerRecord>& trackers) {
  with_state([&](std::optional<MouseState>& s) {
    if (!s) return;
    const auto change = click_change(*s, trackers);
    // A press or release the system did not take is tried again next cycle.
    if (change && platform::mouse_input::left_button(*change)) s->button_held = *change;
  });
}

void switch_off() {
  std::optional<ordered_json> snap;
  with_state([&](std::optional<MouseState>& s) {
    if (!s || !s->active) return;
    s->active = false;
    release_held(*s);
    snap = snapshot(s);
  });
  if (snap) publish(*snap);
}

std::expected<ordered_json, std::string> cycle_pointer_axis() {
  std::uint8_t axis = 0;
  auto done = change_pointer(
      [&](MouseState& s) {
        // Example: axis 5 (-Z) wraps to 0 (+X).
        s.pointer.forward_axis = static_cast<std::uint8_t>((s.pointer.forward_axis + 1) % axis_count);
        axis = s.pointer.forward_axis;
        return true;
      },
      "");
  if (!done) return std::unexpected(done.error());
  return ordered_json::array({axis, axis_label(axis)});
}

std::expected<ordered_json, std::string> set_pointer_preset(const std::string& name) {
  const auto preset =
      std::find_if(std::begin(presets), std::end(presets), [&](const Preset& p) { return p.name == name; });
  if (preset == std::end(presets)) return std::unexpected(messages::unknown_preset);
  return change_pointer(
      [&](MouseState& s) {
        s.pointer = preset->pointer;
        return true;
      },
      "");
}

std::expected<ordered_json, std::string> nudge_tip_offset(double dx, double dy, double dz) {
  return change_pointer(
      [&](MouseState& s) {
        const Vec3 t = s.pointer.tip_offset;
        // The sum is done in double and then narrowed; a result too large for a float becomes
        // infinite and fails the finite check.
        const Vec3 moved{static_cast<float>(t.x + dx), static_cast<float>(t.y + dy), static_cast<float>(t.z + dz)};
        if (!finite(moved)) return false;
        s.pointer.tip_offset = moved;
        // A moved tip changes the ray, so the remembered monitor is forgotten and the next cast
        // takes the nearest hit.
        s.last_monitor.reset();
        return true;
      },
      messages::bad_tip_offset);
}

}  // namespace quorix::mouse
