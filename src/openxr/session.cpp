/*
 * Runs one OpenXR attempt. It checks for the two needed extensions, creates an instance and a
 * headless session, and builds one action set of four boolean actions, each split by tracker role.
 * It then polls events and reads the buttons every cycle. Objects holds every handle and the
 * resolved function table, and each step fills part of it in order: create_session needs the
 * instance and the Api from create_instance, and create_actions needs the session in order to
 * attach. Buttons are read only while the session runs, which is between READY and STOPPING. A
 * role's line is written only when its four values differ from the last ones sent.
 */
#include "openxr/session.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "openxr/line_protocol.hpp"
#include "openxr/messages.hpp"
#include "openxr/roles.hpp"

namespace quorix::openxr {

namespace {

// The wait after each turn of run's loop, whether or not the session is running.
constexpr std::chrono::milliseconds cycle(30);
constexpr std::string_view tracker_extension = "XR_HTCX_vive_tracker_interaction";
constexpr std::string_view headless_extension = "XR_MND_headless";
constexpr const char* interaction_profile = "/interaction_profiles/htc/vive_tracker_htcx";
// Sizes role_paths and run's sent array; index i in both means tracker_roles[i].
constexpr std::size_t role_count = tracker_roles.size();

struct ActionName {
  const char* name;
  const char* localized;
  const char* input;
};
// Trigger, grip, menu, system: the order of the values of a state line.
constexpr std::array<ActionName, 4> action_names = {{
    {"trigger", "Trigger", "/input/trigger/value"},
    {"grip", "Grip", "/input/squeeze/click"},
    {"menu", "Menu", "/input/menu/click"},
    {"system", "System", "/input/system/click"},
}};
// Index of "system" in action_names; the runtime may refuse its binding, so it is skipped wherever
// system_bound is false.
constexpr std::size_t system_action = 3;

// Writes out only on success, so a failed lookup leaves the pointer null, which the Objects
// destructor tests before calling.
template <class Function>
bool resolve(PFN_xrGetInstanceProcAddr get_proc, XrInstance instance, const char* name, Function& out) {
  PFN_xrVoidFunction found = nullptr;
  if (XR_FAILED(get_proc(instance, name, &found)) || !found) return false;
  out = reinterpret_cast<Function>(found);
  return true;
}

// The functions used after the instance exists.
struct Api {
  PFN_xrDestroyInstance destroy_instance = nullptr;
  PFN_xrResultToString result_to_string = nullptr;
  PFN_xrGetSystem get_system = nullptr;
  PFN_xrCreateSession create_session = nullptr;
  PFN_xrDestroySession destroy_session = nullptr;
  PFN_xrBeginSession begin_session = nullptr;
  PFN_xrEndSession end_session = nullptr;
  PFN_xrPollEvent poll_event = nullptr;
  PFN_xrStringToPath string_to_path = nullptr;
  PFN_xrCreateActionSet create_action_set = nullptr;
  PFN_xrCreateAction create_action = nullptr;
  PFN_xrSuggestInteractionProfileBindings suggest_bindings = nullptr;
  PFN_xrAttachSessionActionSets attach = nullptr;
  PFN_xrSyncActions sync = nullptr;
  PFN_xrGetActionStateBoolean get_boolean = nullptr;

  // The && chain stops at the first missing function and leaves the rest null; destroy_instance
  // comes first, so the instance can still be destroyed when a later lookup fails.
  bool resolve_all(PFN_xrGetInstanceProcAddr p, XrInstance i) {
    return resolve(p, i, "xrDestroyInstance", destroy_instance) &&
           resolve(p, i, "xrResultToString", result_to_string) && resolve(p, i, "xrGetSystem", get_system) &&
           resolve(p, i, "xrCreateSession", create_session) && resolve(p, i, "xrDestroySession", destroy_session) &&
           resolve(p, i, "xrBeginSession", begin_session) && resolve(p, i, "xrEndSession", end_session) &&
           resolve(p, i, "xrPollEvent", poll_event) && resolve(p, i, "xrStringToPath", string_to_path) &&
           resolve(p, i, "xrCreateActionSet", create_action_set) && resolve(p, i, "xrCreateAction", create_action) &&
           resolve(p, i, "xrSuggestInteractionProfileBindings", suggest_bindings) &&
           resolve(p, i, "xrAttachSessionActionSets", attach) && resolve(p, i, "xrSyncActions", sync) &&
           resolve(p, i, "xrGetActionStateBoolean", get_boolean);
  }
};

// Fallback text when the runtime cannot name the result: a result of -2 gives "XrResult -2".
std::string number_text(XrResult r) { return "XrResult " + std::to_string(static_cast<int>(r)); }

// Owns the instance (whose destruction releases the action set and actions) and the session.
class Objects {
 public:
  Objects() = default;
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;
  // The session is destroyed before the instance it belongs to; the null tests cover an attempt
  // that stopped part way through creation.
  ~Objects() {
    if (session != XR_NULL_HANDLE && api.destroy_session) api.destroy_session(session);
    if (instance != XR_NULL_HANDLE && api.destroy_instance) api.destroy_instance(instance);
  }

  std::string text(XrResult r) const {
    char buffer[XR_MAX_RESULT_STRING_SIZE] = {};
    if (instance == XR_NULL_HANDLE || !api.result_to_string || XR_FAILED(api.result_to_string(instance, r, buffer)))
      return number_text(r);
    // Forces termination in case the runtime filled the whole buffer without a terminating zero.
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
  }

  // The error starts with the path text, so the diagnostic shows which path was refused; callable
  // only once create_instance has resolved string_to_path.
  std::expected<XrPath, std::string> path(const std::string& text_path) const {
    XrPath out = XR_NULL_PATH;
    if (auto r = api.string_to_path(instance, text_path.c_str(), &out); XR_FAILED(r))
      return std::unexpected(text_path + ": " + text(r));
    return out;
  }

  Api api;
  XrInstance instance = XR_NULL_HANDLE;
  XrSession session = XR_NULL_HANDLE;
  XrActionSet action_set = XR_NULL_HANDLE;
  std::array<XrAction, action_names.size()> actions{};
  std::array<XrPath, role_count> role_paths{};
  bool system_bound = false;
};

// Truncates to N - 1 bytes and always terminates: with N = 8, "quorix-trackers" becomes "quorix-"
// followed by a zero.
template <std::size_t N>
void copy_name(char (&to)[N], std::string_view from) {
  const std::size_t n = std::min(from.size(), N - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// Uses OpenXR's two-call enumeration with no instance: the first call only asks for the count, the
// second fills the entries.
std::expected<void, std::string> check_extensions(PFN_xrGetInstanceProcAddr get_proc) {
  PFN_xrEnumerateInstanceExtensionProperties enumerate = nullptr;
  if (!resolve(get_proc, XR_NULL_HANDLE, "xrEnumerateInstanceExtensionProperties", enumerate))
    return std::unexpected(std::string(messages::exts) + "xrEnumerateInstanceExtensionProperties");
  std::uint32_t count = 0;
  if (auto r = enumerate(nullptr, 0, &count, nullptr); XR_FAILED(r))
    return std::unexpected(messages::exts + number_text(r));
  // A runtime offers a few dozen extensions; a count beyond this is a broken answer.
  constexpr std::uint32_t most_extensions = 4096;
  // Caps the allocation if a runtime reports an absurd count.
  count = std::min(count, most_extensions);
  std::vector<XrExtensionProperties> offered(count, typed<XrExtensionProperties>(XR_TYPE_EXTENSION_PROPERTIES));
  if (auto r = enumerate(nullptr, count, &count, offered.data()); XR_FAILED(r))
    return std::unexpected(messages::exts + number_text(r));
  // The second call may report fewer entries than were allocated; keeping the smaller count stops
  // the search from reading entries the runtime never filled.
  offered.resize(std::min<std::size_t>(count, offered.size()));
  auto has = [&](std::string_view name) {
    return std::ranges::any_of(offered, [&](const XrExtensionProperties& e) {
      // strnlen bounds the comparison even if a name fills its field without a terminating zero.
      return std::string_view(e.extensionName, strnlen(e.extensionName, sizeof e.extensionName)) == name;
    });
  };
  if (!has(tracker_extension) || !has(headless_extension)) return std::unexpected(messages::extensions_missing);
  return {};
}

std::expected<void, std::string> create_instance(PFN_xrGetInstanceProcAddr get_proc, Objects& o) {
  PFN_xrCreateInstance create = nullptr;
  if (!resolve(get_proc, XR_NULL_HANDLE, "xrCreateInstance", create))
    return std::unexpected(std::string(messages::create_instance) + "xrCreateInstance");
  // The views point at string literals, so their data() pointers are zero-terminated as OpenXR
  // expects.
  const char* extensions[] = {tracker_extension.data(), headless_extension.data()};
  auto info = typed<XrInstanceCreateInfo>(XR_TYPE_INSTANCE_CREATE_INFO);
  copy_name(info.applicationInfo.applicationName, "Quorix OpenXR");
  info.applicationInfo.applicationVersion = 1;
  info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
  info.enabledExtensionCount = 2;
  info.enabledExtensionNames = extensions;
  if (auto r = create(&info, &o.instance); XR_FAILED(r)) {
    // Clears the handle so that the destructor never destroys a handle that creation did not give.
    o.instance = XR_NULL_HANDLE;
    return std::unexpected(messages::create_instance + number_text(r));
  }
  // Resolution needs the created instance; on failure the instance stays in o and the destructor
  // releases it.
  if (!o.api.resolve_all(get_proc, o.instance))
    return std::unexpected(std::string(messages::create_instance) + messages::functions_missing);
  return {};
}

std::expected<void, std::string> create_session(Objects& o) {
  auto system_info = typed<XrSystemGetInfo>(XR_TYPE_SYSTEM_GET_INFO);
  system_info.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  XrSystemId system = XR_NULL_SYSTEM_ID;
  // The head-mounted form factor is requested even though the session is headless.
  if (auto r = o.api.get_system(o.instance, &system_info, &system); XR_FAILED(r))
    return std::unexpected(messages::system + o.text(r));
  // Headless: no graphics binding in the chain.
  auto session_info = typed<XrSessionCreateInfo>(XR_TYPE_SESSION_CREATE_INFO);
  // The create info has no graphics binding in its next chain; this works only because
  // XR_MND_headless was enabled at instance creation.
  session_info.systemId = system;
  if (auto r = o.api.create_session(o.instance, &session_info, &o.session); XR_FAILED(r)) {
    o.session = XR_NULL_HANDLE;
    return std::unexpected(messages::create_session + o.text(r));
  }
  return {};
}

// Builds one binding per action and role from role_path_prefix + role + input: with R roles that
// gives 4R bindings, or 3R without system. The error is bare text; create_actions adds the prefix.
std::expected<void, std::string> suggest(Objects& o, bool with_system) {
  auto profile = o.path(interaction_profile);
  if (!profile) return std::unexpected(profile.error());
  std::vector<XrActionSuggestedBinding> bindings;
  for (std::size_t a = 0; a < action_names.size(); ++a) {
    if (a == system_action && !with_system) continue;
    for (auto role : tracker_roles) {
      auto binding = o.path(std::string(role_path_prefix) + std::string(role) + action_names[a].input);
      if (!binding) return std::unexpected(binding.error());
      bindings.push_back({o.actions[a], *binding});
    }
  }
  auto suggested = typed<XrInteractionProfileSuggestedBinding>(XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING);
  suggested.interactionProfile = *profile;
  suggested.countSuggestedBindings = static_cast<std::uint32_t>(bindings.size());
  suggested.suggestedBindings = bindings.data();
  // All bindings are sent in one call, so a single refused path fails the whole suggestion.
  if (auto r = o.api.suggest_bindings(o.instance, &suggested); XR_FAILED(r)) return std::unexpected(o.text(r));
  return {};
}

std::expected<void, std::string> create_actions(Objects& o) {
  auto set_info = typed<XrActionSetCreateInfo>(XR_TYPE_ACTION_SET_CREATE_INFO);
  copy_name(set_info.actionSetName, "quorix");
  copy_name(set_info.localizedActionSetName, "Quorix Trackers");
  set_info.priority = 0;
  if (auto r = o.api.create_action_set(o.instance, &set_info, &o.action_set); XR_FAILED(r))
    return std::unexpected(messages::create_action_set + o.text(r));
  // The role paths must exist before the actions, because each action lists them as its subaction
  // paths.
  for (std::size_t i = 0; i < role_count; ++i) {
    auto p = o.path(std::string(role_path_prefix) + std::string(tracker_roles[i]));
    if (!p) return std::unexpected(messages::create_action_set + p.error());
    o.role_paths[i] = *p;
  }
  for (std::size_t a = 0; a < action_names.size(); ++a) {
    auto info = typed<XrActionCreateInfo>(XR_TYPE_ACTION_CREATE_INFO);
    copy_name(info.actionName, action_names[a].name);
    copy_name(info.localizedActionName, action_names[a].localized);
    info.actionType = XR_ACTION_TYPE_BOOLEAN_INPUT;
    info.countSubactionPaths = static_cast<std::uint32_t>(role_count);
    info.subactionPaths = o.role_paths.data();
    // Actions belong to the action set, not directly to the instance, yet the instance's
    // destruction releases them all.
    if (auto r = o.api.create_action(o.action_set, &info, &o.actions[a]); XR_FAILED(r))
      return std::unexpected(std::string(messages::action) + action_names[a].name + ": " + o.text(r));
  }
  // Tries with system first. If the runtime refuses, it retries without system, so trigger, grip
  // and menu still work. That first error is discarded, and system_bound tells read_role which
  // case holds.
  if (suggest(o, true)) {
    o.system_bound = true;
  } else if (auto without_system = suggest(o, false); !without_system) {
    return std::unexpected(messages::suggest_bindings + without_system.error());
  }
  // Attaching comes after the suggestions: once action sets are attached, the instance's bindings
  // can no longer be suggested.
  auto attach = typed<XrSessionActionSetsAttachInfo>(XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO);
  attach.countActionSets = 1;
  attach.actionSets = &o.action_set;
  if (auto r = o.api.attach(o.session, &attach); XR_FAILED(r)) return std::unexpected(messages::attach + o.text(r));
  return {};
}

// The four values of one role; nothing when its trigger cannot be read or is not active.
std::optional<ButtonValues> read_role(const Objects& o, std::size_t role) {
  // Reads one action filtered to this role's subaction path; a failed call yields nothing.
  auto state = [&](std::size_t a) -> std::optional<XrActionStateBoolean> {
    auto info = typed<XrActionStateGetInfo>(XR_TYPE_ACTION_STATE_GET_INFO);
    info.action = o.actions[a];
    info.subactionPath = o.role_paths[role];
    auto out = typed<XrActionStateBoolean>(XR_TYPE_ACTION_STATE_BOOLEAN);
    if (XR_FAILED(o.api.get_boolean(o.session, &info, &out))) return std::nullopt;
    return out;
  };
  const auto trigger = state(0);
  // The trigger's isActive stands for the role's tracker being bound. When it is false, no values
  // come back and run keeps the last values it sent for that role.
  if (!trigger || !trigger->isActive) return std::nullopt;
  // Slots follow action_names' order; without a system binding, slot 3 stays false.
  ButtonValues values{trigger->currentState == XR_TRUE, false, false, false};
  for (std::size_t a = 1; a < action_names.size(); ++a) {
    if (a == system_action && !o.system_bound) continue;
    const auto s = state(a);
    // A button whose state cannot be read counts as released.
    values[a] = s && s->currentState == XR_TRUE;
  }
  return values;
}

// Handles the pending events; false once the runtime ends the session.
std::expected<bool, std::string> pump_events(const Objects& o, bool& running) {
  // Drains every queued event in one call, until XR_EVENT_UNAVAILABLE.
  for (;;) {
    // Re-typed on each turn because each poll overwrites the buffer's type.
    auto event = typed<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
    const XrResult r = o.api.poll_event(o.instance, &event);
    if (r == XR_EVENT_UNAVAILABLE) return true;
    if (XR_FAILED(r)) return std::unexpected(messages::poll + o.text(r));
    if (event.type != XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) continue;
    XrEventDataSessionStateChanged changed{};
    // Copied out of the generic buffer rather than read through a cast pointer.
    std::memcpy(&changed, &event, sizeof changed);
    switch (changed.state) {
      case XR_SESSION_STATE_READY: {
        auto begin = typed<XrSessionBeginInfo>(XR_TYPE_SESSION_BEGIN_INFO);
        if (auto b = o.api.begin_session(o.session, &begin); XR_FAILED(b))
          return std::unexpected(messages::begin_session + o.text(b));
        // From here on, run syncs actions and reads buttons on every cycle.
        running = true;
        break;
      }
      case XR_SESSION_STATE_STOPPING:
        // The result of ending the session is not checked; running goes false either way.
        o.api.end_session(o.session);
        running = false;
        break;
      case XR_SESSION_STATE_LOSS_PENDING:
      // Returning false makes run return an empty result; the instance and session are then
      // released with Objects.
      case XR_SESSION_STATE_EXITING: return false;
      default: break;
    }
  }
}

std::expected<void, std::string> run(const Objects& o, const AttemptOutput& out) {
  // Starts all false, so a role whose buttons are all released at first read sends nothing; its
  // first line comes with its first change.
  std::array<ButtonValues, role_count> sent{};
  bool running = false;
  for (;;) {
    auto pumped = pump_events(o, running);
    if (!pumped) return std::unexpected(pumped.error());
    if (!*pumped) return {};
    if (running) {
      XrActiveActionSet active{o.action_set, XR_NULL_PATH};
      auto sync = typed<XrActionsSyncInfo>(XR_TYPE_ACTIONS_SYNC_INFO);
      sync.countActiveActionSets = 1;
      sync.activeActionSets = &active;
      // A failed sync skips the reading for this turn only; the loop goes on.
      if (XR_SUCCEEDED(o.api.sync(o.session, &sync))) {
        for (std::size_t i = 0; i < role_count; ++i) {
          const auto values = read_role(o, i);
          if (!values || *values == sent[i]) continue;
          sent[i] = *values;
          // One line per role whose values changed since its last line.
          out.line(state_line(tracker_roles[i], *values));
        }
      }
    }
    std::this_thread::sleep_for(cycle);
  }
}

}  // namespace

std::expected<void, std::string> run_attempt(const Loader& loader, const AttemptOutput& out) {
  // Runs before any object exists, so a runtime without the extensions fails with nothing to
  // release.
  if (auto checked = check_extensions(loader.get_proc); !checked) return checked;
  // Declared here so that its destructor runs on every return below, including when run ends.
  Objects o;
  if (auto made = create_instance(loader.get_proc, o); !made) return made;
  if (auto made = create_session(o); !made) return made;
  if (auto made = create_actions(o); !made) return made;
  // The ready diagnostic reports the number of roles and whether system got its binding.
  out.diagnostic(messages::ready_start + std::to_string(role_count) + messages::ready_roles +
                 (o.system_bound ? "true" : "false") + messages::ready_end);
  return run(o, out);
}

}  // namespace quorix::openxr
