// Simulated OpenXR runtime (libsim_openxr_runtime.so), loaded by the system's OpenXR loader
// through the runtime manifest steamxr_win64.json that install.sh lays beside it. It offers
// the HTC tracker and headless extensions, runs a headless session through its states and
// answers boolean tracker actions from the scene of the simulated SteamVR.
//
// Files: ROOT/sim_scene.json, ROOT being two folders above this module (the SteamVR copy),
// re-read whenever it is replaced. Its member "openxr" holds:
//   withhold: ["XR_MND_headless", ...]   extensions left out of the offered list
//   buttons: {"/user/vive_tracker_htcx/role/waist": ["trigger", "grip", "menu", "system"]}
//            the roles whose trackers are present, each with the buttons held down
//   refuse_system: true                  suggested bindings with a system input are refused
//   session_loss: N                      raising the number loses the running session once
#include <sys/stat.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "openxr/xr.hpp"

namespace {

using quorix::openxr::typed;

namespace fs = std::filesystem;
using nlohmann::json;

// The loader's negotiation structures, as the OpenXR loader documentation lays them out.
enum LoaderInterfaceStruct : std::int32_t {
  struct_uninitialized = 0,
  struct_loader_info = 1,
  struct_api_layer_request = 2,
  struct_runtime_request = 3,
};
// Filled in by the loader. xrNegotiateLoaderRuntimeInterface accepts it only when its type,
// version and size match exactly and its interface range includes loader_runtime_interface.
struct NegotiateLoaderInfo {
  LoaderInterfaceStruct structType;
  std::uint32_t structVersion;
  std::size_t structSize;
  std::uint32_t minInterfaceVersion;
  std::uint32_t maxInterfaceVersion;
  XrVersion minApiVersion;
  XrVersion maxApiVersion;
};
// Filled in by this runtime on success. It gives back the interface version, the API version it
// was built against and the single entry point through which the loader fetches every other
// function.
struct NegotiateRuntimeRequest {
  LoaderInterfaceStruct structType;
  std::uint32_t structVersion;
  std::size_t structSize;
  std::uint32_t runtimeInterfaceVersion;
  XrVersion runtimeApiVersion;
  PFN_xrGetInstanceProcAddr getInstanceProcAddr;
};
// Interface version 1 is the only one spoken. A loader whose min..max range excludes it, e.g. min
// 2, is refused with XR_ERROR_INITIALIZATION_FAILED.
constexpr std::uint32_t loader_runtime_interface = 1;
constexpr std::uint32_t struct_version = 1;

// The full list before the scene's withhold list is applied. offers() and enumerate_extensions
// both read it, so an extension must appear here to be enabled at all.
constexpr const char* offered_extensions[] = {"XR_HTCX_vive_tracker_interaction", "XR_MND_headless"};
// The only interaction profile suggest_bindings accepts; any other profile path answers
// XR_ERROR_PATH_UNSUPPORTED.
constexpr const char* tracker_profile = "/interaction_profiles/htc/vive_tracker_htcx";
// Binding paths must start with this. The part before "/input/" becomes the role path that
// get_boolean compares with subaction paths and with the scene's button keys.
constexpr const char* role_prefix = "/user/vive_tracker_htcx/role/";
// The one system id get_system hands out and create_session demands; any other systemId fails
// validation.
constexpr XrSystemId the_system = 1;

// Carries no data: an action set exists only as a pointer registered in Runtime::action_sets, and
// that pointer is its handle.
struct ActionSet {};
// name is compared with the scene's held-button names (e.g. "trigger"). subactions lists the role
// paths a caller may query. bound_roles holds the roles the last accepted suggestion bound the
// action to.
struct Action {
  std::string name;
  std::vector<XrPath> subactions;
  std::set<XrPath> bound_roles;
};
// state moves only through change_state, so every step queues an event. attached is set once and
// nothing here clears it.
struct Session {
  XrSessionState state = XR_SESSION_STATE_UNKNOWN;
  bool attached = false;
};
// State-change events in the order change_state produced them; poll_event drains one per call.
struct Instance {
  std::deque<XrEventDataSessionStateChanged> events;
};

// Asks the dynamic linker which file contains this function, which gives the folder of the loaded
// module. Answers an empty path when the lookup fails.
fs::path module_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&module_folder), &info) == 0 || !info.dli_fname) return {};
  return fs::path(info.dli_fname).parent_path();
}

class Runtime {
 public:
  // Taken by every entry point that reads or changes shared state, so refresh and the handle sets
  // are never touched from two threads at once.
  std::mutex mutex;
  // Two folders above the module: for ROOT/a/b/lib.so the module folder is ROOT/a/b, and this
  // yields ROOT.
  fs::path root = module_folder().parent_path().parent_path();
  json scene = json::object();
  // Inode and modification time in nanoseconds of the scene last read; refresh re-parses only when
  // either one differs.
  std::pair<ino_t, long long> stamp{};
  // Last session_loss value acted on. create_session sets it to the scene's current value, so only
  // a later raise causes a loss.
  long long losses_seen = -1;
  std::map<std::string, XrPath> paths;
  // path_names[id] is the string and paths maps it back. Entry 0 is the empty string, so id 0
  // stays XR_NULL_PATH and real paths start at 1.
  std::vector<std::string> path_names{""};
  // known() checks pointers against these sets, so a stale or foreign handle answers
  // HANDLE_INVALID instead of being dereferenced.
  std::set<Instance*> instances;
  std::set<Session*> sessions;
  std::set<ActionSet*> action_sets;
  std::set<Action*> actions;

  // Costs a stat call and a compare when nothing has changed. A missing file keeps the last scene.
  // A file that is not an object also keeps it, but its stamp is recorded, so it is not read again
  // until replaced. An object without "openxr" resets the scene to empty.
  void refresh() {
    struct stat st {};
    const fs::path file = root / "sim_scene.json";
    if (::stat(file.c_str(), &st) != 0) return;
    const std::pair<ino_t, long long> now{st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    if (now == stamp) return;
    stamp = now;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    json parsed = json::parse(text.str(), nullptr, false);
    if (parsed.is_object()) scene = parsed.value("openxr", json::object());
  }

  // Refreshes first, so an edit to withhold takes effect on the next query. A withheld name is
  // refused even if it is offered; anything not in offered_extensions is never offered.
  bool offers(const std::string& extension) {
    refresh();
    const auto withheld = scene.value("withhold", json::array());
    if (std::find(withheld.begin(), withheld.end(), extension) != withheld.end()) return false;
    return std::ranges::any_of(offered_extensions, [&](const char* e) { return extension == e; });
  }

  // Interns a string. The first call for a name appends it and returns its index; later calls
  // return the same id. E.g. with only the empty entry present, "/user/a" gets 1, then "/user/b"
  // gets 2.
  XrPath path(const std::string& name) {
    if (auto found = paths.find(name); found != paths.end()) return found->second;
    path_names.push_back(name);
    const XrPath id = path_names.size() - 1;
    paths.emplace(name, id);
    return id;
  }

  // Ids out of range give an empty string, which matches no profile, prefix or scene key.
  std::string name(XrPath p) const { return p < path_names.size() ? path_names[p] : std::string(); }

  // Buttons held down on the tracker of a role path; nothing when no tracker has the role.
  std::optional<std::vector<std::string>> buttons(XrPath role) const {
    const auto all = scene.value("buttons", json::object());
    // Looks up the role's string, so a scene key must equal the role path exactly. A non-array
    // value counts as no tracker, and non-string entries are skipped.
    const auto found = all.find(name(role));
    if (found == all.end() || !found->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& b : *found)
      if (b.is_string()) out.push_back(b.get<std::string>());
    return out;
  }
};

// Function-local static: built on first use and shared by every entry point.
Runtime& runtime() {
  static Runtime r;
  return r;
}

// Turns a handle back into an object pointer only while that pointer is registered in the given
// set; otherwise yields null.
template <class T, class Handle>
T* known(const std::set<T*>& set, Handle handle) {
  auto* p = reinterpret_cast<T*>(handle);
  return set.contains(p) ? p : nullptr;
}

// create_instance allows at most one instance, so the first in the set is the one. Null when none
// exists.
Instance* only_instance(Runtime& r) { return r.instances.empty() ? nullptr : *r.instances.begin(); }

// Sets the state and queues an event on the instance. With no instance the state still changes but
// no event is queued.
void change_state(Runtime& r, Session* s, XrSessionState state) {
  s->state = state;
  if (Instance* i = only_instance(r)) {
    auto event = typed<XrEventDataSessionStateChanged>(XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED);
    event.session = reinterpret_cast<XrSession>(s);
    event.state = state;
    i->events.push_back(event);
  }
}

// Copies at most N-1 bytes and always terminates. E.g. a 300-character string put into char[256]
// keeps 255 characters.
template <std::size_t N>
void copy_text(char (&to)[N], const std::string& from) {
  const std::size_t n = std::min(from.size(), N - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// Two-call idiom: capacity 0 reports the count only; otherwise the array must hold every entry.
// Only the runtime itself is enumerated, so any layer name fails.
XrResult XRAPI_CALL enumerate_extensions(const char* layer, std::uint32_t capacity, std::uint32_t* count,
                                         XrExtensionProperties* properties) {
  if (layer) return XR_ERROR_API_LAYER_NOT_PRESENT;
  if (!count) return XR_ERROR_VALIDATION_FAILURE;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> list;
  for (const char* e : offered_extensions)
    if (r.offers(e)) list.emplace_back(e);
  *count = static_cast<std::uint32_t>(list.size());
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < list.size() || !properties) return XR_ERROR_SIZE_INSUFFICIENT;
  for (std::size_t i = 0; i < list.size(); ++i) {
    copy_text(properties[i].extensionName, list[i]);
    properties[i].extensionVersion = 1;
  }
  return XR_SUCCESS;
}

// Every requested extension is checked before the one-instance limit, so an unknown extension
// answers EXTENSION_NOT_PRESENT even while an instance exists.
XrResult XRAPI_CALL create_instance(const XrInstanceCreateInfo* info, XrInstance* instance) {
  if (!info || !instance || info->type != XR_TYPE_INSTANCE_CREATE_INFO) return XR_ERROR_VALIDATION_FAILURE;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  for (std::uint32_t i = 0; i < info->enabledExtensionCount; ++i)
    if (!r.offers(info->enabledExtensionNames[i])) return XR_ERROR_EXTENSION_NOT_PRESENT;
  if (!r.instances.empty()) return XR_ERROR_LIMIT_REACHED;
  auto* made = new Instance;
  r.instances.insert(made);
  *instance = reinterpret_cast<XrInstance>(made);
  return XR_SUCCESS;
}

// Destroying the instance also frees every session, action and action set, since they all hang off
// the single instance. Interned path ids are kept.
XrResult XRAPI_CALL destroy_instance(XrInstance instance) {
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  Instance* i = known(r.instances, instance);
  if (!i) return XR_ERROR_HANDLE_INVALID;
  for (auto* s : r.sessions) delete s;
  for (auto* a : r.actions) delete a;
  for (auto* a : r.action_sets) delete a;
  r.sessions.clear();
  r.actions.clear();
  r.action_sets.clear();
  r.instances.erase(i);
  delete i;
  return XR_SUCCESS;
}

// Touches no shared state, so it takes no lock and ignores the instance handle.
XrResult XRAPI_CALL get_instance_properties(XrInstance, XrInstanceProperties* properties) {
  if (!properties) return XR_ERROR_VALIDATION_FAILURE;
  properties->runtimeVersion = XR_MAKE_VERSION(1, 0, 0);
  copy_text(properties->runtimeName, "Quorix simulated OpenXR runtime");
  return XR_SUCCESS;
}

// Known codes are given by name; any other value prints as XR_UNKNOWN_ followed by its number,
// e.g. -12 gives "XR_UNKNOWN_-12". snprintf cuts the text to the buffer.
XrResult XRAPI_CALL result_to_string(XrInstance, XrResult value, char buffer[XR_MAX_RESULT_STRING_SIZE]) {
  static const std::map<XrResult, const char*> names = {
      {XR_SUCCESS, "XR_SUCCESS"},
      {XR_ERROR_VALIDATION_FAILURE, "XR_ERROR_VALIDATION_FAILURE"},
      {XR_ERROR_HANDLE_INVALID, "XR_ERROR_HANDLE_INVALID"},
      {XR_ERROR_EXTENSION_NOT_PRESENT, "XR_ERROR_EXTENSION_NOT_PRESENT"},
      {XR_ERROR_PATH_UNSUPPORTED, "XR_ERROR_PATH_UNSUPPORTED"},
      {XR_ERROR_SESSION_NOT_READY, "XR_ERROR_SESSION_NOT_READY"},
      {XR_ERROR_FORM_FACTOR_UNSUPPORTED, "XR_ERROR_FORM_FACTOR_UNSUPPORTED"},
  };
  const auto found = names.find(value);
  const std::string text = found != names.end() ? found->second : "XR_UNKNOWN_" + std::to_string(value);
  std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "%s", text.c_str());
  return XR_SUCCESS;
}

XrResult XRAPI_CALL get_system(XrInstance, const XrSystemGetInfo* info, XrSystemId* system) {
  if (!info || !system) return XR_ERROR_VALIDATION_FAILURE;
  // Only the head-mounted form factor is recognised, and it always yields the_system.
  if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY) return XR_ERROR_FORM_FACTOR_UNSUPPORTED;
  *system = the_system;
  return XR_SUCCESS;
}

XrResult XRAPI_CALL create_session(XrInstance instance, const XrSessionCreateInfo* info, XrSession* session) {
  if (!info || !session || info->systemId != the_system) return XR_ERROR_VALIDATION_FAILURE;
  // Headless only: this runtime has no graphics to bind.
  if (info->next) return XR_ERROR_GRAPHICS_DEVICE_INVALID;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  if (!known(r.instances, instance)) return XR_ERROR_HANDLE_INVALID;
  // Records the current session_loss, so a value already in the scene when the session starts does
  // not lose the session.
  r.refresh();
  r.losses_seen = r.scene.value("session_loss", 0LL);
  auto* made = new Session;
  r.sessions.insert(made);
  // Queues IDLE then READY, so the application sees READY when it polls and may then begin the
  // session.
  change_state(r, made, XR_SESSION_STATE_IDLE);
  change_state(r, made, XR_SESSION_STATE_READY);
  *session = reinterpret_cast<XrSession>(made);
  return XR_SUCCESS;
}

XrResult XRAPI_CALL destroy_session(XrSession session) {
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  Session* s = known(r.sessions, session);
  if (!s) return XR_ERROR_HANDLE_INVALID;
  r.sessions.erase(s);
  delete s;
  return XR_SUCCESS;
}

// Works only from READY. It steps through SYNCHRONIZED, VISIBLE and FOCUSED in one call and queues
// three events, so a second begin answers SESSION_NOT_READY.
XrResult XRAPI_CALL begin_session(XrSession session, const XrSessionBeginInfo* info) {
  if (!info) return XR_ERROR_VALIDATION_FAILURE;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  Session* s = known(r.sessions, session);
  if (!s) return XR_ERROR_HANDLE_INVALID;
  if (s->state != XR_SESSION_STATE_READY) return XR_ERROR_SESSION_NOT_READY;
  for (auto state : {XR_SESSION_STATE_SYNCHRONIZED, XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_FOCUSED})
    change_state(r, s, state);
  return XR_SUCCESS;
}

// Goes straight to IDLE from any state and queues one event. begin_session then answers
// SESSION_NOT_READY, since it needs READY.
XrResult XRAPI_CALL end_session(XrSession session) {
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  Session* s = known(r.sessions, session);
  if (!s) return XR_ERROR_HANDLE_INVALID;
  change_state(r, s, XR_SESSION_STATE_IDLE);
  return XR_SUCCESS;
}

// Checks for a raised session_loss before draining the queue. Each FOCUSED session moves to
// LOSS_PENDING once per raise: losses_seen 0 with scene 1 loses it, and a later poll that still
// sees 1 does nothing. Then it returns the oldest queued event, or EVENT_UNAVAILABLE.
XrResult XRAPI_CALL poll_event(XrInstance instance, XrEventDataBuffer* buffer) {
  if (!buffer) return XR_ERROR_VALIDATION_FAILURE;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  Instance* i = known(r.instances, instance);
  if (!i) return XR_ERROR_HANDLE_INVALID;
  r.refresh();
  if (const auto losses = r.scene.value("session_loss", 0LL); losses > r.losses_seen) {
    r.losses_seen = losses;
    for (auto* s : r.sessions)
      if (s->state == XR_SESSION_STATE_FOCUSED) change_state(r, s, XR_SESSION_STATE_LOSS_PENDING);
  }
  if (i->events.empty()) return XR_EVENT_UNAVAILABLE;
  static_assert(sizeof(XrEventDataSessionStateChanged) <= sizeof(XrEventDataBuffer));
  // Only state-change events are ever queued, so copying that structure's size writes the event's
  // type and its data.
  std::memcpy(buffer, &i->events.front(), sizeof(XrEventDataSessionStateChanged));
  i->events.pop_front();
  return XR_SUCCESS;
}

XrResult XRAPI_CALL string_to_path(XrInstance instance, const char* text, XrPath* path) {
  // Any string that starts with '/' is accepted and interned; no other path syntax is checked.
  if (!text || !path || text[0] != '/') return XR_ERROR_PATH_FORMAT_INVALID;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  if (!known(r.instances, instance)) return XR_ERROR_HANDLE_INVALID;
  *path = r.path(text);
  return XR_SUCCESS;
}

// count includes the terminator: "/user/a" reports 8. Id 0 and ids never handed out are invalid.
XrResult XRAPI_CALL path_to_string(XrInstance, XrPath path, std::uint32_t capacity, std::uint32_t* count,
                                   char* buffer) {
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  if (path == XR_NULL_PATH || path >= r.path_names.size()) return XR_ERROR_PATH_INVALID;
  const std::string& name = r.path_names[path];
  *count = static_cast<std::uint32_t>(name.size() + 1);
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < *count || !buffer) return XR_ERROR_SIZE_INSUFFICIENT;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return XR_SUCCESS;
}

XrResult XRAPI_CALL create_action_set(XrInstance instance, const XrActionSetCreateInfo* info, XrActionSet* set) {
  if (!info || !set) return XR_ERROR_VALIDATION_FAILURE;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  if (!known(r.instances, instance)) return XR_ERROR_HANDLE_INVALID;
  auto* made = new ActionSet;
  r.action_sets.insert(made);
  *set = reinterpret_cast<XrActionSet>(made);
  return XR_SUCCESS;
}

XrResult XRAPI_CALL destroy_action_set(XrActionSet set) {
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  ActionSet* s = known(r.action_sets, set);
  if (!s) return XR_ERROR_HANDLE_INVALID;
  r.action_sets.erase(s);
  delete s;
  return XR_SUCCESS;
}

// Only boolean input actions are accepted. The name is read up to its terminator or the field's
// size. The subaction paths are copied so get_boolean can check later queries against them.
XrResult XRAPI_CALL create_action(XrActionSet set, const XrActionCreateInfo* info, XrAction* action) {
  if (!info || !action || info->actionType != XR_ACTION_TYPE_BOOLEAN_INPUT) return XR_ERROR_VALIDATION_FAILURE;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  if (!known(r.action_sets, set)) return XR_ERROR_HANDLE_INVALID;
  auto* made = new Action;
  made->name = std::string(info->actionName, strnlen(info->actionName, sizeof info->actionName));
  made->subactions.assign(info->subactionPaths, info->subactionPaths + info->countSubactionPaths);
  r.actions.insert(made);
  *action = reinterpret_cast<XrAction>(made);
  return XR_SUCCESS;
}

XrResult XRAPI_CALL destroy_action(XrAction action) {
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  Action* a = known(r.actions, action);
  if (!a) return XR_ERROR_HANDLE_INVALID;
  r.actions.erase(a);
  delete a;
  return XR_SUCCESS;
}

// A binding is a role path followed by one of the tracker's inputs; it binds the action to
// that role.
XrResult XRAPI_CALL suggest_bindings(XrInstance, const XrInteractionProfileSuggestedBinding* suggested) {
  if (!suggested) return XR_ERROR_VALIDATION_FAILURE;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  // Refreshed so refuse_system reflects the scene as it is now.
  r.refresh();
  if (r.name(suggested->interactionProfile) != tracker_profile) return XR_ERROR_PATH_UNSUPPORTED;
  static const std::set<std::string> inputs = {"/input/trigger/value", "/input/squeeze/click", "/input/menu/click",
                                               "/input/system/click"};
  // Every binding is checked before any is applied, so one bad binding leaves the earlier
  // suggestion in force.
  std::vector<std::pair<Action*, XrPath>> bound;
  for (std::uint32_t b = 0; b < suggested->countSuggestedBindings; ++b) {
    Action* a = known(r.actions, suggested->suggestedBindings[b].action);
    if (!a) return XR_ERROR_HANDLE_INVALID;
    const std::string binding = r.name(suggested->suggestedBindings[b].binding);
    // E.g. ".../role/waist/input/trigger/value" splits at its first "/input/" into the role
    // ".../role/waist" and the input "/input/trigger/value".
    const auto input_at = binding.find("/input/");
    if (!binding.starts_with(role_prefix) || input_at == std::string::npos) return XR_ERROR_PATH_UNSUPPORTED;
    const std::string input = binding.substr(input_at);
    if (!inputs.contains(input)) return XR_ERROR_PATH_UNSUPPORTED;
    if (input == "/input/system/click" && r.scene.value("refuse_system", false)) return XR_ERROR_PATH_UNSUPPORTED;
    // The role is interned, so the same role string always yields the id that a caller's matching
    // subaction path carries.
    bound.emplace_back(a, r.path(binding.substr(0, input_at)));
  }
  // A successful suggestion replaces all earlier bindings, including those of actions it does not
  // mention.
  for (auto* a : r.actions) a->bound_roles.clear();
  for (auto& [a, role] : bound) a->bound_roles.insert(role);
  return XR_SUCCESS;
}

// The listed action sets are not examined. Attaching only marks the session, and a second attach
// fails.
XrResult XRAPI_CALL attach(XrSession session, const XrSessionActionSetsAttachInfo* info) {
  if (!info) return XR_ERROR_VALIDATION_FAILURE;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  Session* s = known(r.sessions, session);
  if (!s) return XR_ERROR_HANDLE_INVALID;
  if (s->attached) return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
  s->attached = true;
  return XR_SUCCESS;
}

// Needs an attached, focused session; an unfocused one gets the success code
// XR_SESSION_NOT_FOCUSED. The refresh makes the following get_boolean calls read the current
// scene.
XrResult XRAPI_CALL sync_actions(XrSession session, const XrActionsSyncInfo* info) {
  if (!info) return XR_ERROR_VALIDATION_FAILURE;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  Session* s = known(r.sessions, session);
  if (!s) return XR_ERROR_HANDLE_INVALID;
  if (!s->attached) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  if (s->state != XR_SESSION_STATE_FOCUSED) return XR_SESSION_NOT_FOCUSED;
  r.refresh();
  return XR_SUCCESS;
}

// The subaction path must be one given at create_action. The state stays inactive and false unless
// the scene has a tracker for that role and a suggestion bound the action to it. Then it is
// active, and true when the action's name is among the role's held buttons.
XrResult XRAPI_CALL get_boolean(XrSession session, const XrActionStateGetInfo* info, XrActionStateBoolean* state) {
  if (!info || !state) return XR_ERROR_VALIDATION_FAILURE;
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  if (!known(r.sessions, session)) return XR_ERROR_HANDLE_INVALID;
  Action* a = known(r.actions, info->action);
  if (!a) return XR_ERROR_HANDLE_INVALID;
  if (std::ranges::find(a->subactions, info->subactionPath) == a->subactions.end()) return XR_ERROR_PATH_UNSUPPORTED;
  state->isActive = XR_FALSE;
  state->currentState = XR_FALSE;
  state->changedSinceLastSync = XR_FALSE;
  // Reads the scene as of the last refresh; this call does not refresh it.
  const auto down = r.buttons(info->subactionPath);
  if (!down || !a->bound_roles.contains(info->subactionPath)) return XR_SUCCESS;
  state->isActive = XR_TRUE;
  state->currentState = std::ranges::find(*down, a->name) != down->end() ? XR_TRUE : XR_FALSE;
  return XR_SUCCESS;
}

// Declared ahead because the table lists this function and the function reads the table.
XrResult XRAPI_CALL get_instance_proc_addr(XrInstance instance, const char* name, PFN_xrVoidFunction* function);

// Built once on first use. Each core function name maps to its handler here.
const std::map<std::string, PFN_xrVoidFunction>& functions() {
  static const std::map<std::string, PFN_xrVoidFunction> table = {
      {"xrGetInstanceProcAddr", reinterpret_cast<PFN_xrVoidFunction>(&get_instance_proc_addr)},
      {"xrEnumerateInstanceExtensionProperties", reinterpret_cast<PFN_xrVoidFunction>(&enumerate_extensions)},
      {"xrCreateInstance", reinterpret_cast<PFN_xrVoidFunction>(&create_instance)},
      {"xrDestroyInstance", reinterpret_cast<PFN_xrVoidFunction>(&destroy_instance)},
      {"xrGetInstanceProperties", reinterpret_cast<PFN_xrVoidFunction>(&get_instance_properties)},
      {"xrResultToString", reinterpret_cast<PFN_xrVoidFunction>(&result_to_string)},
      {"xrGetSystem", reinterpret_cast<PFN_xrVoidFunction>(&get_system)},
      {"xrCreateSession", reinterpret_cast<PFN_xrVoidFunction>(&create_session)},
      {"xrDestroySession", reinterpret_cast<PFN_xrVoidFunction>(&destroy_session)},
      {"xrBeginSession", reinterpret_cast<PFN_xrVoidFunction>(&begin_session)},
      {"xrEndSession", reinterpret_cast<PFN_xrVoidFunction>(&end_session)},
      {"xrPollEvent", reinterpret_cast<PFN_xrVoidFunction>(&poll_event)},
      {"xrStringToPath", reinterpret_cast<PFN_xrVoidFunction>(&string_to_path)},
      {"xrPathToString", reinterpret_cast<PFN_xrVoidFunction>(&path_to_string)},
      {"xrCreateActionSet", reinterpret_cast<PFN_xrVoidFunction>(&create_action_set)},
      {"xrDestroyActionSet", reinterpret_cast<PFN_xrVoidFunction>(&destroy_action_set)},
      {"xrCreateAction", reinterpret_cast<PFN_xrVoidFunction>(&create_action)},
      {"xrDestroyAction", reinterpret_cast<PFN_xrVoidFunction>(&destroy_action)},
      {"xrSuggestInteractionProfileBindings", reinterpret_cast<PFN_xrVoidFunction>(&suggest_bindings)},
      {"xrAttachSessionActionSets", reinterpret_cast<PFN_xrVoidFunction>(&attach)},
      {"xrSyncActions", reinterpret_cast<PFN_xrVoidFunction>(&sync_actions)},
      {"xrGetActionStateBoolean", reinterpret_cast<PFN_xrVoidFunction>(&get_boolean)},
  };
  return table;
}

// Resolves any listed name for any instance, including before one exists. An unknown name sets the
// pointer to null and answers FUNCTION_UNSUPPORTED.
XrResult XRAPI_CALL get_instance_proc_addr(XrInstance, const char* name, PFN_xrVoidFunction* function) {
  if (!name || !function) return XR_ERROR_VALIDATION_FAILURE;
  const auto found = functions().find(name);
  *function = found != functions().end() ? found->second : nullptr;
  return *function ? XR_SUCCESS : XR_ERROR_FUNCTION_UNSUPPORTED;
}

}  // namespace

// The loader calls this exported symbol first. Every check must pass before the request is
// written; afterwards the loader reaches everything else through get_instance_proc_addr.
extern "C" __attribute__((visibility("default"))) XrResult XRAPI_CALL
xrNegotiateLoaderRuntimeInterface(const NegotiateLoaderInfo* loader, NegotiateRuntimeRequest* request) {
  if (!loader || !request || loader->structType != struct_loader_info || loader->structVersion != struct_version ||
      loader->structSize != sizeof(NegotiateLoaderInfo) || request->structType != struct_runtime_request ||
      request->structVersion != struct_version || request->structSize != sizeof(NegotiateRuntimeRequest) ||
      loader->minInterfaceVersion > loader_runtime_interface || loader->maxInterfaceVersion < loader_runtime_interface)
    return XR_ERROR_INITIALIZATION_FAILED;
  request->runtimeInterfaceVersion = loader_runtime_interface;
  request->runtimeApiVersion = XR_CURRENT_API_VERSION;
  request->getInstanceProcAddr = &get_instance_proc_addr;
  return XR_SUCCESS;
}
