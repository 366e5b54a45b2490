/*
 * Binds SteamVR command names to their handlers in the bridge table. Each name is registered as
 * sync or async with its argument list; only reset_steamvr_config takes one, a bool named restart.
 * The low-resource command is wrapped so its ProfileResult is turned into JSON through to_json and
 * its error text is passed on unchanged.
 */
#include "steamvr/commands.hpp"

#include "steamvr/low_resource_profile.hpp"
#include "steamvr/reset_config.hpp"
#include "steamvr/restart_flag.hpp"
#include "steamvr/startup.hpp"
#include "steamvr/vrserver.hpp"
#include "steamvr/windows.hpp"

namespace quorix::steamvr {

using bridge::args;
using bridge::no_args;

void register_commands(bridge::Table& t) {
  t.sync("check_steamvr_running", no_args(), vrserver_running);
  t.async("start_steamvr", no_args(), start_steamvr);
  t.async("restart_steamvr", no_args(), restart_steamvr);
  t.async("open_steamvr_pairing", no_args(), open_steamvr_pairing);
  t.sync("close_steamvr_pairing", no_args(), close_steamvr_pairing);
  t.sync("steamvr_restart_needed", no_args(), restart_needed);
  t.sync("clear_steamvr_restart_needed", no_args(), clear_restart_needed);
  t.async("reset_steamvr_config", args<bool>("restart"), reset_steamvr_config);
  t.sync("apply_low_resource_profile", no_args(), []() -> std::expected<ordered_json, std::string> {
    auto applied = apply_low_resource_profile();
    if (!applied) return std::unexpected(applied.error());
    return to_json(*applied);
  });
}

}  // namespace quorix::steamvr
