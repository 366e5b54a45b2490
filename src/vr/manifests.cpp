/*
 * Builds the JSON for the launcher's application manifest, its boolean action manifest and its
 * per-role binding files. It also writes the application manifest before registering the running
 * process with the runtime's applications interface. The two environment switches are read once
 * and cached for the process. In legacy-only mode the application manifest leaves out the action
 * manifest path.
 */
#include "vr/manifests.hpp"

#include "base/log.hpp"
#include "core/env.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"
#include "platform/process.hpp"
#include "vr/messages.hpp"

namespace quorix::vr {

namespace fs = std::filesystem;

namespace {

// Any value, even an empty one, turns a switch on; only an absent variable leaves it off.
bool switch_set(const char* name) { return env::get(name).has_value(); }

json sources_for(const std::string& path) {
  // The power and the system inputs both feed the system action; trigger, grip, menu and thumb
  // each feed their own action.
  const std::pair<const char*, const char*> inputs[] = {
      {"/input/trigger", "trigger"}, {"/input/grip", "grip"},    {"/input/application_menu", "menu"},
      {"/input/thumb", "thumb"},     {"/input/power", "system"}, {"/input/system", "system"}};
  json sources = json::array();
  for (const auto& [input, action] : inputs)
    sources.push_back({{"path", path + input},
                       {"mode", "button"},
                       {"inputs", {{"click", {{"output", std::string("/actions/quorix/in/") + action}}}}}});
  return sources;
}

}  // namespace

bool legacy_only() {
  static const bool on = switch_set("QUORIX_LEGACY_ONLY");
  return on;
}

bool input_debug() {
  static const bool on = switch_set("QUORIX_INPUT_DEBUG");
  return on;
}

fs::path input_folder() { return folders::data_folder() / "vr_input"; }

json application_manifest(const fs::path& executable, bool with_actions) {
  json app = {{"app_key", app_key},
              {"launch_type", "binary"},
              {"binary_path_windows", executable.string()},
              {"is_dashboard_overlay", false},
              {"strings", {{"en_us", {{"name", "Quorix"}, {"description", "Quorix VR tracker management"}}}}}};
  if (with_actions) app["action_manifest_path"] = "actions.json";
  return {{"source", "builtin"}, {"applications", json::array({app})}};
}

std::string binding_file_name(const std::string& role) { return "binding_vive_tracker_" + role + ".json"; }

json action_manifest() {
  json actions = json::array();
  for (const char* name : action_names) actions.push_back({{"name", name}, {"type", "boolean"}});
  json bindings = json::array();
  for (const char* role : binding_roles)
    bindings.push_back(
        {{"controller_type", std::string("vive_tracker_") + role}, {"binding_url", binding_file_name(role)}});
  return {{"actions", actions},
          {"action_sets", json::array({{{"name", action_set}, {"usage", "single"}}})},
          {"default_bindings", bindings}};
}

json binding_file(const std::string& role) {
  json sources = json::array();
  // "handed" binds both hands, so its file gets twelve sources. Any other role binds one tracker
  // path with six sources; for example, left_foot gives
  // /user/vive_tracker_htcx/role/left_foot/input/trigger.
  const std::vector<std::string> paths = role == "handed"
                                             ? std::vector<std::string>{"/user/hand/left", "/user/hand/right"}
                                             : std::vector<std::string>{"/user/vive_tracker_htcx/role/" + role};
  for (const auto& path : paths)
    for (auto& source : sources_for(path)) sources.push_back(std::move(source));
  return {{"controller_type", "vive_tracker_" + role}, {"bindings", {{action_set, {{"sources", sources}}}}}};
}

std::expected<void, std::string> write_json_file(const fs::path& path, const json& value) {
  std::error_code ec;
  // create_directories reports no error when the folder already exists, so only a real failure
  // returns here.
  fs::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(messages::cannot_create + path.parent_path().string() + ": " + ec.message());
  return files::write_atomic(path, value.dump(2) + "\n");
}

void register_identity(Connection& c) {
  // Without the applications interface, nothing is written or registered.
  if (!c.applications) return;
  const auto executable = platform::process::current_executable();
  const fs::path manifest = input_folder() / "quorix.vrmanifest";
  // A missing executable path is written as an empty path and does not stop registration.
  auto written = write_json_file(manifest, application_manifest(executable.value_or(fs::path()), !legacy_only()));
  if (!written) {
    log::line("register_app_identity warning: " + std::string(messages::vrmanifest_write) + written.error());
    // A manifest that could not be written is not registered.
    return;
  }
  // Runtime errors here are only logged, and the identification is still attempted.
  if (const auto err = c.applications->add_application_manifest(manifest.string().c_str(), true); err != 0)
    log::line("AddApplicationManifest err=" + std::to_string(err));
  if (const auto err = c.applications->identify_application(platform::process::current_process_id(), app_key); err != 0)
    log::line("IdentifyApplication err=" + std::to_string(err));
}

}  // namespace quorix::vr
