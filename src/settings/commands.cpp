/*
 * Binds each settings command name of the bridge table to its argument shape and handler. Plain
 * functions are bound directly, and lambdas adapt results to JSON where the handler returns a
 * struct or an optional. args names positional parameters, and record reads named keys into the
 * fields of a struct. Every command is registered with sync except reset_operator_pin, which uses
 * async.
 */
#include "settings/commands.hpp"

#include "settings/downloads.hpp"
#include "settings/flags.hpp"
#include "settings/games.hpp"
#include "settings/identity.hpp"
#include "settings/operator_pin.hpp"
#include "settings/pin_reset.hpp"
#include "settings/sign_in.hpp"
#include "settings/startup_entry.hpp"
#include "settings/window_modes.hpp"

namespace quorix::settings {

using bridge::args;
using bridge::key;
using bridge::no_args;
using bridge::record;

namespace {

// Each flag gets two commands: a getter with no arguments and a setter taking one bool named
// "enabled"; the lambdas hold their own copy of the flag.
void register_flag(bridge::Table& t, const char* getter, const char* setter, Flag flag) {
  t.sync(getter, no_args(), [flag] { return get_flag(flag); });
  t.sync(setter, args<bool>("enabled"), [flag](bool enabled) { return set_flag(flag, enabled); });
}

}  // namespace

void register_commands(bridge::Table& t) {
  t.sync("get_machine_id", no_args(), get_machine_id);
  t.sync("get_hostname", no_args(), get_hostname);
  // The desktop shell answers its own version request; a page served by another host asks here.
  t.sync("get_app_version", no_args(), [] { return std::string(QUORIX_VERSION); });
  t.sync("read_machine_token", no_args(), read_machine_token);
  t.sync("write_machine_token", args<std::string>("token"), write_machine_token);
  t.sync("delete_machine_token", no_args(), delete_machine_token);
  t.sync("read_cached_session", no_args(), read_cached_session);
  t.sync("write_cached_session", args<std::string>("json"), write_cached_session);
  t.sync("delete_cached_session", no_args(), delete_cached_session);

  t.sync("has_operator_pin", no_args(), has_operator_pin);
  // currentPin may be left out, which arrives as an empty optional.
  t.sync("set_operator_pin", args<std::string, std::optional<std::string>>("pin", "currentPin"), set_operator_pin);
  t.sync("verify_operator_pin", args<std::string>("pin"), verify_operator_pin);
  // The one command registered with async; it takes email, password and the new pin.
  t.async("reset_operator_pin", args<std::string, std::string, std::string>("email", "password", "pin"),
          reset_operator_pin);

  t.sync("read_game_info", args<std::string>("gameId"), [](const std::string& id) -> ordered_json {
    auto info = read_game_info(id);
    // An unknown game id answers JSON null instead of an object.
    return info ? to_json(*info) : ordered_json(nullptr);
  });
  // JSON keys are camelCase and map onto the GameInfo fields named beside them.
  t.sync("write_game_info",
         record(key("gameId", &GameInfo::game_id), key("name", &GameInfo::name), key("version", &GameInfo::version),
                key("launchExe", &GameInfo::launch_exe), key("coverUrl", &GameInfo::cover_url)),
         write_game_info);
  t.sync("list_installed_games", no_args(), [] {
    // An empty array, not null, when no game is installed.
    ordered_json out = ordered_json::array();
    for (const auto& g : list_installed_games()) out.push_back(to_json(g));
    return out;
  });

  register_flag(t, "get_kiosk_on_startup", "set_kiosk_on_startup", Flag::kiosk_on_startup);
  register_flag(t, "get_steamvr_on_startup", "set_steamvr_on_startup", Flag::steamvr_on_startup);
  // This getter's command name has no get_ prefix, and the page calls it under that exact name.
  register_flag(t, "steamvr_hidden_on_startup", "set_steamvr_hidden_on_startup", Flag::steamvr_hidden_on_startup);
  register_flag(t, "get_dnp_hot_folder_on_startup", "set_dnp_hot_folder_on_startup", Flag::dnp_hot_folder_on_startup);
  register_flag(t, "get_mouse_control_on_startup", "set_mouse_control_on_startup", Flag::mouse_control_on_startup);

  t.sync("apply_kiosk_mode", args<bool>("enabled"), apply_kiosk_mode);
  t.sync("set_always_on_top", args<bool>("enabled"), set_always_on_top);
  t.sync("get_download_settings", no_args(), [] { return to_json(read_download_settings()); });
  // parallel and limitKibPerSecond fill the DownloadSettings given to write_download_settings.
  t.sync("set_download_settings",
         record(key("parallel", &DownloadSettings::parallel),
                key("limitKibPerSecond", &DownloadSettings::limit_kib_per_second)),
         write_download_settings);
  t.sync("get_windows_startup", no_args(), get_windows_startup);
  t.sync("set_windows_startup", args<bool>("enabled"), set_windows_startup);
}

}  // namespace quorix::settings
