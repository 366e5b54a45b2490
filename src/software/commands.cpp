/*
 * Registers the software commands on a bridge::Table: quick ones through sync, and the download
 * and install runs through async. args<> names the parameters in the order the handler takes them.
 * record(key(...)) instead fills a request struct field by field from the JSON names. The download
 * commands and the queue commands are registered only when downloads_available() is true. The
 * inventory, launch, uninstall and cancel_install commands are registered either way.
 */
#include "software/commands.hpp"

#include "software/cancellation.hpp"
#include "software/download.hpp"
#include "software/install.hpp"
#include "software/install_queue.hpp"
#include "software/inventory.hpp"
#include "software/launch.hpp"
#include "software/steamcmd.hpp"

namespace quorix::software {

using bridge::args;
using bridge::key;
using bridge::no_args;
using bridge::record;
using Strings = std::vector<std::string>;

namespace {

void register_download_commands(bridge::Table& t) {
  // The strings are the JSON argument names, listed in the same order as the handler's parameters.
  t.async("download_and_install",
          args<std::string, std::string, std::string, Strings>("id", "url", "filename", "installArgs"),
          download_and_install);
  t.async("download_zip_and_install_msi",
          args<std::string, std::string, std::string, std::string, Strings>("id", "url", "filename", "msiPath",
                                                                            "installArgs"),
          download_zip_and_install_msi);
  using R = ExtractRequest;
  // Each key pairs a camelCase JSON name with the snake_case field of ExtractRequest it fills.
  t.async("download_and_extract_zip",
          record(key("id", &R::id), key("url", &R::url), key("filename", &R::filename),
                 key("extractPath", &R::extract_path), key("postInstallCmd", &R::post_install_cmd),
                 key("postInstallArgs", &R::post_install_args), key("gameName", &R::game_name),
                 key("gameVersion", &R::game_version), key("gameLaunchExe", &R::game_launch_exe),
                 key("gameCoverUrl", &R::game_cover_url), key("sha256", &R::sha256)),
          download_and_extract_zip);
  using S = SteamCmdRequest;
  t.async("install_via_steamcmd",
          record(key("id", &S::id), key("appId", &S::app_id), key("installDir", &S::install_dir),
                 key("postInstallCmd", &S::post_install_cmd), key("postInstallArgs", &S::post_install_args),
                 key("postInstallUrl", &S::post_install_url), key("postInstallExtract", &S::post_install_extract)),
          install_via_steamcmd);
}

// No details becomes JSON null, so a pattern with no match still gets an entry.
ordered_json details_or_null(const std::optional<SoftwareDetails>& d) {
  return d ? to_json(*d) : ordered_json(nullptr);
}

}  // namespace

void register_commands(bridge::Table& t) {
  t.sync("get_software_details", args<std::string>("displayNamePattern"),
         [](const std::string& pattern) { return details_or_null(get_software_details(pattern)); });
  t.sync("batch_get_software_details", args<Strings>("patterns"), [](const Strings& patterns) {
    ordered_json out = ordered_json::object();
    // The result is an object keyed by pattern, so repeated patterns end up as a single key.
    for (const auto& [pattern, d] : batch_get_software_details(patterns)) out[pattern] = details_or_null(d);
    return out;
  });
  t.sync("check_software_version_by_name", args<std::string>("displayNamePattern"), check_software_version_by_name);
  t.sync("list_installed_software_names", no_args(), list_installed_software_names);

  // The install queue commands go with the download commands, because only those feed the queue.
  if (downloads_available()) {
    register_download_commands(t);
    t.sync("get_install_queue", no_args(), [] { return to_json(InstallQueue::shared().state()); });
    t.sync("cancel_queued_install", args<std::string>("id"),
           [](const std::string& id) { return InstallQueue::shared().cancel(id); });
    t.sync("move_install_to_front", args<std::string>("id"),
           [](const std::string& id) { return InstallQueue::shared().move_to_front(id); });
  }
  // cancel_install sits outside the downloads check, so it stays callable either way. It returns
  // an error for an id that has no running registration.
  t.sync("cancel_install", args<std::string>("id"), cancel_install);

  t.sync("launch_software", args<std::string>("exePath"), launch_software);
  t.sync("running_programs", no_args(), running_programs);
  // Uninstalling runs through async, like the installs, while uninstall_steamvr is registered as
  // sync.
  t.async("run_uninstaller", args<std::string, std::string>("id", "uninstallString"), run_uninstaller);
  t.sync("uninstall_steamvr", args<std::string>("installDir"), uninstall_steamvr);
}

}  // namespace quorix::software
