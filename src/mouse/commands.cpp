/*
 * Registers the tracker mouse's bridge commands on a table. Each command name is bound to an
 * argument schema and to a handler, most of them functions from the calibration, monitor,
 * window-state and pointer modules. Argument names are the ones the caller sends, such as
 * trackerIndex. A few handlers are inline lambdas that turn a result into JSON.
 */
#include "mouse/commands.hpp"

#include "mouse/calibration.hpp"
#include "mouse/monitors.hpp"
#include "mouse/pointer.hpp"
#include "mouse/window_state.hpp"
#include "vr/connection.hpp"

namespace quorix::mouse {

void register_commands(bridge::Table& t) {
  using bridge::args;
  using bridge::key;
  using bridge::no_args;
  using bridge::record;
  // Answers a JSON array of the monitors in the order the platform lists them, each shaped by
  // to_json.
  t.sync("list_monitors", no_args(), [] {
    ordered_json out = ordered_json::array();
    for (const auto& m : platform::list_monitors()) out.push_back(to_json(m));
    return out;
  });
  t.sync("cover_monitor", args<int, int, int, int>("x", "y", "w", "h"), cover_monitor);
  // A failed read passes its error text through unchanged; otherwise the caller gets the state's
  // JSON form.
  t.sync("get_window_state", no_args(), []() -> std::expected<ordered_json, std::string> {
    auto state = read_window_state();
    if (!state) return std::unexpected(state.error());
    return to_json(*state);
  });
  // record builds a WindowState from named fields, each key bound to a member pointer, so JSON
  // names such as alwaysOnTop can differ from the member names.
  t.sync("restore_window_state",
         record(key("x", &WindowState::x), key("y", &WindowState::y), key("width", &WindowState::width),
                key("height", &WindowState::height), key("maximized", &WindowState::maximized),
                key("fullscreen", &WindowState::fullscreen), key("alwaysOnTop", &WindowState::always_on_top)),
         restore_window_state);

  // trackerIndex and step arrive as 64-bit integers; monitorId may be absent.
  t.sync("record_calibration_point",
         args<std::int64_t, std::int64_t, std::optional<std::string>>("trackerIndex", "step", "monitorId"),
         record_calibration_point);
  t.sync("save_calibration", no_args(), save_calibration);
  t.sync("load_calibration", no_args(), load_calibration);
  t.sync("clear_calibration", no_args(), clear_calibration);

  // The index is taken as 64-bit, and set_mouse_control checks that it fits the unsigned 32-bit
  // range.
  t.sync("set_mouse_control", args<bool, std::int64_t>("active", "trackerIndex"), set_mouse_control);
  t.sync("toggle_mouse_control", no_args(), toggle_mouse_control);
  t.sync("update_mouse_from_tracker", no_args(), []() -> ordered_json {
    // Outside the loop the runtime may not be open yet; the update itself only reads it.
    (void)vr::open_connection();
    const auto at = update_pointer();
    // Answers [x, y] of the pixel the cursor moved to, or null when update_pointer moved nothing.
    return at ? ordered_json::array({at->first, at->second}) : ordered_json(nullptr);
  });
  t.sync("get_mouse_control_state", no_args(), current_snapshot);
  t.sync("set_mouse_click_input", args<std::string>("input"), set_mouse_click_input);
  t.sync("cycle_pointer_axis", no_args(), cycle_pointer_axis);
  t.sync("set_pointer_preset", args<std::string>("preset"), set_pointer_preset);
  // Offsets in metres, added to the current tip offset.
  t.sync("nudge_tip_offset", args<double, double, double>("dx", "dy", "dz"), nudge_tip_offset);
}

}  // namespace quorix::mouse
