/*
 * Turns the runtime's input into per-device button flags in two ways, both called by holders of
 * the connection lock. pump_events drains the runtime's event queue, unloads the connection on a
 * quit event, and folds press, release, touch and untouch events into per-device bit masks under
 * masks_mutex. register_input writes the action manifest and binding files, points the runtime at
 * them, and resolves action-set, action and input-source handles into a shared optional.
 * read_actions uses those handles on each listing to map set digital actions to device indices,
 * and forget_input_handles drops them when the runtime is unloaded.
 */
#include "vr/input_actions.hpp"

#include <mutex>
#include <optional>
#include <vector>

#include "base/log.hpp"
#include "vr/manifests.hpp"
#include "vr/messages.hpp"

namespace quorix::vr {

namespace {

struct InputHandles {
  std::uint64_t action_set = 0;
  // Action handles are stored in action_names order, so index a here matches the same index in
  // every DeviceActions row.
  std::array<std::uint64_t, action_names.size()> actions{};
  std::vector<std::uint64_t> sources;
};

// Taken inside the connection lock, never the other way round.
std::mutex masks_mutex;
std::array<ButtonMasks, api::max_devices> masks;

std::mutex handles_mutex;
std::optional<InputHandles> handles;

const char* kind_of(std::uint32_t type) {
  switch (type) {
    case api::event_button_press: return "press";
    case api::event_button_unpress: return "unpress";
    case api::event_button_touch: return "touch";
    default: return "untouch";
  }
}

// Appends the number and a closing parenthesis to the message text, e.g. n = 7 adds "7)".
std::string code(const char* text, std::int32_t n) { return text + std::to_string(n) + ")"; }

std::expected<InputHandles, std::string> resolve(api::Input& input) {
  // The manifest and binding files are rewritten on every resolve, before the runtime is given the
  // manifest path. A write failure aborts with no handles.
  const auto manifest = input_folder() / "actions.json";
  if (auto w = write_json_file(manifest, action_manifest()); !w)
    return std::unexpected(messages::manifest_write + w.error());
  for (const char* role : binding_roles)
    if (auto w = write_json_file(input_folder() / binding_file_name(role), binding_file(role)); !w)
      return std::unexpected(messages::binding_write + binding_file_name(role) + ": " + w.error());
  if (auto e = input.set_action_manifest_path(manifest.string().c_str()); e != 0)
    return std::unexpected(code(messages::set_manifest_failed, e));
  InputHandles h;
  if (auto e = input.get_action_set_handle(action_set, &h.action_set); e != 0)
    return std::unexpected(code(messages::action_set_failed, e));
  for (std::size_t i = 0; i < action_names.size(); ++i)
    if (auto e = input.get_action_handle(action_names[i], &h.actions[i]); e != 0)
      return std::unexpected(messages::action_failed + std::string(action_names[i]) + " (code " + std::to_string(e) +
                             ")");
  std::vector<std::string> paths;
  // The "handed" binding role gets no tracker source path; the two hand paths are added so that
  // actions bound to hands are read too.
  for (const char* role : binding_roles)
    if (std::string(role) != "handed") paths.push_back(std::string("/user/vive_tracker_htcx/role/") + role);
  paths.push_back("/user/hand/left");
  paths.push_back("/user/hand/right");
  for (const auto& path : paths) {
    std::uint64_t source = 0;
    // A source that does not resolve is logged and skipped instead of failing the resolve, so
    // read_actions reads only the sources it found.
    if (input.get_input_source_handle(path.c_str(), &source) == 0 && source != 0)
      h.sources.push_back(source);
    else
      log::tagged("input", "source NON résolue " + path);
  }
  return h;
}

std::optional<std::uint32_t> origin_device(api::Input& input, std::uint64_t origin) {
  api::OriginInfo info{};
  if (input.get_origin_tracked_device_info(origin, &info, sizeof info) != 0) return std::nullopt;
  // An index beyond the table is dropped, so callers can use the result to index per-device arrays
  // directly.
  if (info.device_index >= api::max_devices) return std::nullopt;
  return info.device_index;
}

}  // namespace

std::expected<void, std::string> pump_events(Connection& c) {
  api::Event event{};
  while (c.system && c.system->poll_next_event(&event, sizeof event)) {
    if (event.type == api::event_quit || event.type == api::event_process_quit) {
      // A quit unloads the runtime here, under the caller's lock, and returns an error that ends
      // the listing. Events still queued are not read.
      shutdown_locked(c);
      return std::unexpected(messages::steamvr_quit);
    }
    if (event.type < api::event_button_press || event.type > api::event_button_untouch) continue;
    if (input_debug())
      log::tagged("event", "dev=" + std::to_string(event.device_index) + " button_id=" +
                               std::to_string(event.data.controller.button) + " " + kind_of(event.type));
    // Out-of-range device indices are ignored. So are button ids of 64 or more, whose bit would
    // not fit the 64-bit mask; button 33, for example, sets bit 1<<33.
    if (event.device_index >= api::max_devices || event.data.controller.button >= 64) continue;
    std::lock_guard lock(masks_mutex);
    auto& m = masks[event.device_index];
    const std::uint64_t bit = std::uint64_t{1} << event.data.controller.button;
    // A mask bit stays set from the press or touch until the matching release event arrives, or
    // until reset_button_masks clears all of them.
    switch (event.type) {
      case api::event_button_press: m.pressed |= bit; break;
      case api::event_button_unpress: m.pressed &= ~bit; break;
      case api::event_button_touch: m.touched |= bit; break;
      default: m.touched &= ~bit; break;
    }
  }
  return {};
}

std::array<ButtonMasks, api::max_devices> button_masks() {
  std::lock_guard lock(masks_mutex);
  // Returns a copy, so callers read the masks without holding masks_mutex.
  return masks;
}

void reset_button_masks() {
  std::lock_guard lock(masks_mutex);
  masks = {};
}

void register_input(Connection& c) {
  // In legacy mode the stored handles are left untouched; read_actions returns no flags in that
  // mode anyway.
  if (legacy_only()) {
    log::line(
        "MODE LEGACY_ONLY actif — pas de manifeste d'actions (IVRInput désactivé, lecture via "
        "GetControllerState).");
    return;
  }
  if (!c.input) return;
  // resolve runs outside handles_mutex, and only its result is stored under the lock. A failure
  // clears earlier handles, so stale ones are not used.
  auto resolved = resolve(*c.input);
  std::lock_guard lock(handles_mutex);
  if (!resolved) {
    handles.reset();
    log::line("IVRInput init warning: " + resolved.error());
    return;
  }
  handles = std::move(*resolved);
}

void forget_input_handles() {
  std::lock_guard lock(handles_mutex);
  handles.reset();
}

DeviceActions read_actions(Connection& c) {
  DeviceActions flags{};
  if (legacy_only() || !c.input) return flags;
  std::lock_guard lock(handles_mutex);
  if (!handles) return flags;
  api::ActiveActionSet active{};
  active.action_set = handles->action_set;
  // Action states are refreshed once per read for the one action set; if that fails, no flag is
  // set.
  if (c.input->update_action_state(&active, sizeof active, 1) != 0) return flags;
  // For each source, the device is taken from the first action that is active with an origin.
  // Every action that is active and set on that source is then flagged for that device. A source
  // whose device cannot be found adds nothing.
  for (const auto source : handles->sources) {
    std::array<api::DigitalActionData, action_names.size()> results{};
    std::optional<std::uint32_t> device;
    for (std::size_t a = 0; a < action_names.size(); ++a) {
      if (c.input->get_digital_action_data(handles->actions[a], &results[a], sizeof results[a], source) != 0) {
        results[a] = {};
        continue;
      }
      if (!device && results[a].active && results[a].active_origin != 0)
        device = origin_device(*c.input, results[a].active_origin);
    }
    if (!device) continue;
    for (std::size_t a = 0; a < action_names.size(); ++a)
      if (results[a].active && results[a].state) flags[*device][a] = true;
  }
  // A second pass reads each action with source handle 0 and flags whichever device its active
  // origin names. A set action is then caught even when it is not tied to one of the resolved
  // sources.
  for (std::size_t a = 0; a < action_names.size(); ++a) {
    api::DigitalActionData data{};
    if (c.input->get_digital_action_data(handles->actions[a], &data, sizeof data, 0) != 0) continue;
    if (!data.active || !data.state || data.active_origin == 0) continue;
    if (auto device = origin_device(*c.input, data.active_origin)) flags[*device][a] = true;
  }
  return flags;
}

}  // namespace quorix::vr
