#pragma once
// The tracker mouse's one process-wide state, behind its own lock. Where the tracking
// runtime's connection lock is needed too, this lock is taken first.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "mouse/calibration_file.hpp"

namespace quorix::mouse {

enum class ClickInput : std::uint8_t { none, trigger, grip, menu, trackpad, thumb, system };

const char* click_input_name(ClickInput input);
std::optional<ClickInput> click_input_named(const std::string& name);

struct MouseState {
  bool active = false;
  bool button_held = false;
  ClickInput click_input = ClickInput::trigger;
  PointerSettings pointer;
  std::optional<std::uint32_t> controlled_tracker;
  std::optional<std::size_t> last_monitor;
  std::vector<MonitorCalibration> monitors;
  std::vector<MonitorPlane> planes;
  std::optional<MonitorCalibration> in_progress;
};

struct Preset {
  const char* name;
  PointerSettings pointer;
};
inline constexpr Preset presets[] = {{"simple", {2, {0, 0, 0}}}, {"spray", {2, {0.0f, 0.09f, 0.04f}}}};

// The first preset with the same axis and a tip within 0.1 mm on each component.
std::optional<std::string> preset_of(const PointerSettings& pointer);

// The snapshot that commands answer and `mouse_control_state` carries; the defaults when
// no state exists.
ordered_json snapshot(const std::optional<MouseState>& state);

namespace detail {
std::mutex& state_mutex();
std::optional<MouseState>& state_slot();
}  // namespace detail

// Runs `body` under the state lock with the state slot (empty until first needed).
template <class F>
auto with_state(F&& body) -> decltype(body(std::declval<std::optional<MouseState>&>())) {
  std::lock_guard lock(detail::state_mutex());
  return body(detail::state_slot());
}

// Sends `mouse_control_state` with this snapshot.
void emit_state(const ordered_json& snapshot);

// For tests: forgets the state as a restart would.
void reset_state();

}  // namespace quorix::mouse
