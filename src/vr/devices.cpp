/*
 * Reads device listings from the runtime's system interface. Each public listing goes through
 * on_loaded, which opens the connection and then runs its body under the connection lock, but only
 * when the runtime is loaded with a system interface. list_trackers also starts the extra-buttons
 * source and drains runtime events first, and a quit event there ends the listing with an error.
 * It then walks every device index, keeps trackers and tracker-targeted controllers, and merges
 * pose, serial, role, battery and buttons into each record. The button state comes from legacy
 * state, event masks, input actions and extra buttons. The JSON variants pass the record lists
 * through to_json.
 */
#include "vr/devices.hpp"

#include <array>
#include <mutex>

#include "base/log.hpp"
#include "vr/connection.hpp"
#include "vr/extra_buttons.hpp"
#include "vr/input_actions.hpp"
#include "vr/manifests.hpp"
#include "vr/messages.hpp"
#include "vr/roles.hpp"

namespace quorix::vr {

namespace {

// Serials, models and programming targets are short; longer values count as unreadable.
constexpr std::uint32_t property_buffer = 256;
// These are half-open ranges of property ids for debug_scan_bool_props: 1000 to 2999 and 10000 to
// 10999, giving 3000 reads per call.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 2> scanned_ranges = {{{1000, 3000}, {10000, 11000}}};

std::optional<std::string> string_property(api::System& s, std::uint32_t device, std::int32_t property) {
  char buffer[property_buffer] = {};
  std::int32_t error = 0;
  const auto length = s.get_string_property(device, property, buffer, sizeof buffer, &error);
  // A length of zero, or one beyond the buffer, counts as no value. The last byte is then forced
  // to NUL, so the string built below always ends inside the buffer.
  if (error != 0 || length == 0 || length > sizeof buffer) return std::nullopt;
  buffer[sizeof buffer - 1] = '\0';
  return std::string(buffer);
}

template <class T, class Read>
std::optional<T> checked(Read read) {
  std::int32_t error = 0;
  T value = read(&error);
  if (error != 0) return std::nullopt;
  return value;
}

bool is_listed_tracker(api::System& s, std::uint32_t device) {
  const auto cls = s.get_tracked_device_class(device);
  if (cls == api::class_tracker) return true;
  // A controller counts only when its programming target contains "vive_tracker". When the target
  // cannot be read, the controller is left out.
  if (cls != api::class_controller) return false;
  const auto target = string_property(s, device, api::prop_programming_target);
  return target && target->find("vive_tracker") != std::string::npos;
}

bool bit(std::uint64_t mask, std::uint32_t b) { return ((mask >> b) & 1u) != 0; }

void fill_buttons(TrackerRecord& r, const api::ControllerState& legacy, const ButtonMasks& events,
                  const ActionFlags& actions) {
  // Polled legacy state and event-built masks are ORed, so a press seen by either source counts.
  const std::uint64_t pressed = legacy.buttons_pressed | events.pressed;
  const std::uint64_t touched = legacy.buttons_touched | events.touched;
  // Each field is set when the input action at the matching index is set, or when its legacy or
  // event bit is. thumb has no button bit and comes from action 5 alone.
  r.trigger = actions[0] || bit(pressed, api::button_trigger);
  r.grip = actions[1] || bit(pressed, api::button_grip);
  r.menu = actions[2] || bit(pressed, api::button_menu);
  r.trackpad_pressed = actions[3] || bit(pressed, api::button_touchpad);
  r.trackpad_touched = actions[4] || bit(touched, api::button_touchpad);
  r.thumb = actions[5];
  r.system = actions[6] || bit(pressed, api::button_system);
  if (auto extra = extra_buttons(r.role_key)) {
    r.trigger = r.trigger || (*extra & extra_trigger);
    r.grip = r.grip || (*extra & extra_grip);
    r.menu = r.menu || (*extra & extra_menu);
    r.system = r.system || (*extra & extra_system);
  }
  const bool any = r.trigger || r.grip || r.menu || r.trackpad_pressed || r.thumb || r.system;
  // Any non-zero pressed mask also sets button_pressed, which covers buttons with no named field.
  // A trackpad touch alone does not set it.
  r.button_pressed = any || events.pressed != 0 || legacy.buttons_pressed != 0;
}

void trace_system_button(const TrackerRecord& r) {
  static std::mutex m;
  // Keeps the last System state per device index, so a line is logged only on a change. r.index
  // comes from a loop bounded by max_devices.
  static std::array<bool, api::max_devices> last{};
  std::lock_guard lock(m);
  if (last[r.index] == r.system) return;
  last[r.index] = r.system;
  log::tagged("input", "bouton Vive (System) dev=" + std::to_string(r.index) + " → " + (r.system ? "true" : "false"));
}

// Runs `body` under the lock on a loaded connection, after opening it.
template <class T, class Body>
std::expected<T, std::string> on_loaded(Body body) {
  if (auto opened = open_connection(); !opened) return std::unexpected(opened.error());
  // out keeps this error when the connection is not loaded or has no system once the lock is
  // taken, for example after another caller shut it down between the open and the lock.
  std::expected<T, std::string> out = std::unexpected(std::string(messages::not_initialised));
  with_connection([&](Connection& c) {
    if (c.loaded && c.system) out = body(c);
  });
  return out;
}

template <class Record>
std::expected<ordered_json, std::string> as_json(const std::expected<std::vector<Record>, std::string>& list) {
  if (!list) return std::unexpected(list.error());
  return to_json(*list);
}

}  // namespace

std::expected<std::vector<TrackerRecord>, std::string> list_trackers() {
  start_extra_buttons_source();
  return on_loaded<std::vector<TrackerRecord>>(
      [](Connection& c) -> std::expected<std::vector<TrackerRecord>, std::string> {
        if (auto pumped = pump_events(c); !pumped) return std::unexpected(pumped.error());
        api::System& s = *c.system;
        std::array<api::Pose, api::max_devices> poses{};
        // Poses for every index are read in one call, with zero prediction time, before the
        // per-device loop indexes them.
        s.get_device_to_absolute_tracking_pose(api::universe_standing, 0.0f, poses.data(), api::max_devices);
        const DeviceActions actions = read_actions(c);
        const RoleMap roles = role_map();
        const auto masks = button_masks();
        std::vector<TrackerRecord> out;
        for (std::uint32_t i = 0; i < api::max_devices; ++i) {
          if (!is_listed_tracker(s, i)) continue;
          TrackerRecord r;
          r.index = i;
          fill_pose(r, poses[i]);
          // A device without a readable serial is named "idx-<index>", e.g. "idx-3", and that name
          // is also the key used for the role lookup below.
          r.serial = string_property(s, i, api::prop_serial_number).value_or("idx-" + std::to_string(i));
          if (auto role = roles.find(r.serial); role != roles.end()) r.role = role->second;
          r.role_key = role_key(r.role);
          r.battery =
              checked<float>([&](std::int32_t* e) { return s.get_float_property(i, api::prop_battery_percentage, e); });
          r.is_charging =
              checked<bool>([&](std::int32_t* e) { return s.get_bool_property(i, api::prop_is_charging, e); });
          api::ControllerState legacy{};
          // A failed legacy read clears the whole state instead of keeping partial data.
          if (!s.get_controller_state(i, &legacy, sizeof legacy)) legacy = {};
          fill_buttons(r, legacy, masks[i], actions[i]);
          if (input_debug()) trace_system_button(r);
          out.push_back(std::move(r));
        }
        return out;
      });
}

std::expected<std::vector<LighthouseRecord>, std::string> list_lighthouses() {
  return on_loaded<std::vector<LighthouseRecord>>(
      [](Connection& c) -> std::expected<std::vector<LighthouseRecord>, std::string> {
        api::System& s = *c.system;
        std::array<api::Pose, api::max_devices> poses{};
        s.get_device_to_absolute_tracking_pose(api::universe_standing, 0.0f, poses.data(), api::max_devices);
        std::vector<LighthouseRecord> out;
        for (std::uint32_t i = 0; i < api::max_devices; ++i) {
          if (s.get_tracked_device_class(i) != api::class_base_station) continue;
          // Base stations fall back to "LH-<index>" for the serial and to an empty model.
          out.push_back({.index = i,
                         .serial = string_property(s, i, api::prop_serial_number).value_or("LH-" + std::to_string(i)),
                         .model = string_property(s, i, api::prop_model_number).value_or(""),
                         .connected = poses[i].device_connected,
                         .valid = poses[i].pose_valid});
        }
        return out;
      });
}

std::expected<ordered_json, std::string> debug_battery_status() {
  return on_loaded<ordered_json>([](Connection& c) -> std::expected<ordered_json, std::string> {
    api::System& s = *c.system;
    ordered_json out = ordered_json::array();
    for (std::uint32_t i = 0; i < api::max_devices; ++i) {
      const auto cls = s.get_tracked_device_class(i);
      if (cls == api::class_invalid) continue;
      ordered_json row;
      row["device_index"] = i;
      row["serial"] = string_property(s, i, api::prop_serial_number).value_or("idx-" + std::to_string(i));
      row["class"] = cls;
      std::int32_t error = 0;
      const float battery = s.get_float_property(i, api::prop_battery_percentage, &error);
      // A failed read appears as JSON null. For the boolean properties the raw error code is
      // stored next to the value, so false and unreadable can be told apart.
      row["battery_percentage"] = error == 0 ? ordered_json(battery) : ordered_json(nullptr);
      for (const auto& [property, name] :
           {std::pair{api::prop_is_charging, std::string("is_charging")},
            std::pair{api::prop_provides_battery_status, std::string("provides_battery_status")}}) {
        error = 0;
        const bool value = s.get_bool_property(i, property, &error);
        row[name + "_value"] = error == 0 ? ordered_json(value) : ordered_json(nullptr);
        row[name + "_error"] = error;
      }
      out.push_back(std::move(row));
    }
    return out;
  });
}

std::expected<ordered_json, std::string> debug_scan_bool_props(std::uint32_t device_index) {
  return on_loaded<ordered_json>([device_index](Connection& c) -> std::expected<ordered_json, std::string> {
    ordered_json out = ordered_json::object();
    for (const auto& [first, end] : scanned_ranges)
      for (std::int32_t property = first; property < end; ++property) {
        std::int32_t error = 0;
        const bool value = c.system->get_bool_property(device_index, property, &error);
        // Only properties read without error appear, keyed by their decimal id, e.g. "1005".
        if (error == 0) out[std::to_string(property)] = value;
      }
    return out;
  });
}

std::expected<ordered_json, std::string> trackers_json() { return as_json(list_trackers()); }

std::expected<ordered_json, std::string> lighthouses_json() { return as_json(list_lighthouses()); }

}  // namespace quorix::vr
