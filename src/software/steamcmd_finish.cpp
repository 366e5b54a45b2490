/*
 * Finishes a SteamCMD install with what the request and SteamVR still need, once the application's
 * files are in place. run_post_install either runs the request's set-up command from the install
 * folder, or fetches post_install_url into the download folder and runs that file or a command
 * unpacked from it. complete_steamvr writes the null-driver configuration, copies missing Steam
 * client libraries from the SteamCMD folder into SteamVR's two win64 folders, and installs the
 * Visual C++ 2013 runtime when MSVCR120.dll is absent. Both report their steps as "installing"
 * events, go on past failures and delete what they downloaded.
 */
#include "software/steamcmd_finish.hpp"

#include "base/log.hpp"
#include "core/env.hpp"
#include "platform/private_files.hpp"
#include "settings/games.hpp"
#include "software/download.hpp"
#include "software/download_folder.hpp"
#include "software/install.hpp"
#include "software/install_events.hpp"
#include "software/steamcmd_messages.hpp"
#include "steamvr/openvr_files.hpp"

namespace quorix::software {

namespace fs = std::filesystem;

namespace {

constexpr const char* microsoft_vcredist = "https://aka.ms/highdpimfc2013x64enu";
// Time allowed to each set-up program given to run_with_limit; the unpack step gets the shorter
// unpack_limit.
constexpr std::chrono::seconds setup_limit{180};
constexpr std::chrono::seconds unpack_limit{60};
// Logged with the refused command appended.
constexpr const char* refused_command = "commande post-install refusée (hors du dossier d'installation) : ";

// symlink_status does not follow links, so a broken link still counts as present; any error reads
// as absent.
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

fs::path windows_folder() {
  auto root = env::get("SYSTEMROOT");
  // An unset or empty SYSTEMROOT falls back to C:\Windows.
  return fs::path(root && !root->empty() ? *root : "C:\\Windows");
}

// A command named by the server stays inside the folder it is run from.
bool stays_inside(const fs::path& relative) {
  // A drive-relative name such as "C:setup.exe" is not absolute but has a root name, so it is
  // refused here as well.
  if (relative.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
    return false;
  // Any ".." component is refused, so "redist/../../x.exe" fails even though it starts inside the
  // folder.
  for (const auto& part : relative)
    if (part == "..") return false;
  return true;
}

// The last piece of the address as a plain file name, else postinstall.exe.
std::string file_name_of(const std::string& url) {
  const auto slash = url.rfind('/');
  std::string name = slash == std::string::npos ? std::string() : url.substr(slash + 1);
  // The name is kept only when settings::is_valid_game_id accepts it, so the file written into the
  // download folder never takes a name that check refuses.
  return settings::is_valid_game_id(name) ? name : "postinstall.exe";
}

// Called only when post_install_url is set, and only from run_post_install, which has already
// checked post_install_cmd with stays_inside.
void run_downloaded(const SteamCmdRequest& r, const fs::path& folder) {
  const std::string name = file_name_of(*r.post_install_url);
  send_install_event(r.id, "installing",
                     messages::downloading_redistributable_start + name + messages::downloading_redistributable_end);
  const fs::path file = folder / name;
  // A failed download runs nothing and returns before the cleanup below.
  if (!download_file(r.id, *r.post_install_url, file, true)) return;
  if (r.post_install_extract) {
    // If the private folder cannot be made, the download is neither unpacked nor run, only deleted
    // below.
    auto extracted = platform::make_private_folder(folder, "extracted-");
    if (extracted) {
      send_install_event(r.id, "installing", messages::unpacking_redistributable);
      (void)run_with_limit(file.string(), {"/T:" + extracted->string(), "/Q"}, unpack_limit);
      // With extraction, post_install_cmd names the program inside the unpacked tree, not the
      // downloaded file; it runs from the unpacked folder.
      const fs::path inside = *extracted / *r.post_install_cmd;
      if (present(inside)) {
        send_install_event(r.id, "installing", messages::post_install + *r.post_install_cmd + "…");
        (void)run_with_limit(inside.string(), r.post_install_args, setup_limit, *extracted);
      }
      std::error_code ec;
      // Errors are swallowed so a locked leftover file does not stop the install.
      fs::remove_all(*extracted, ec);
    }
  } else {
    send_install_event(r.id, "installing", messages::post_install + name + "…");
    (void)run_with_limit(file.string(), r.post_install_args, setup_limit);
  }
  std::error_code ec;
  fs::remove(file, ec);
}

}  // namespace

std::string vcredist_2013_url() {
  auto url = env::get("QUORIX_VCREDIST_2013_URL");
  // An empty variable counts as unset.
  return url && !url->empty() ? *url : microsoft_vcredist;
}

// Order: no command ends everything; DXSETUP is skipped when DirectX files are already present; an
// escaping name is logged and refused; then the local command runs, or the download path is taken.
void run_post_install(const SteamCmdRequest& r, const fs::path& install_dir) {
  if (!r.post_install_cmd) return;
  const std::string& cmd = *r.post_install_cmd;
  if (cmd == "DXSETUP.exe" && present(windows_folder() / "System32" / "d3dx10_43.dll")) return;
  if (!stays_inside(fs::path(cmd))) {
    log::line(refused_command + cmd);
    return;
  }
  const fs::path command = install_dir / cmd;
  // Looked up even when the local command will run; if it fails nothing runs at all.
  const auto folder = download_folder();
  if (!folder) return;
  // With post_install_extract set, a command present in the install folder is not run; the
  // downloaded package is used instead, when there is one.
  if (present(command) && !r.post_install_extract) {
    send_install_event(r.id, "installing", messages::post_install + cmd + "…");
    (void)run_with_limit(command.string(), r.post_install_args, setup_limit, install_dir);
  } else if (r.post_install_url) {
    run_downloaded(r, *folder);
  }
}

// Each step is independent: a failed config write is logged and the library copy and runtime
// install still happen.
void complete_steamvr(const std::string& id, const fs::path& install_dir, const fs::path& steamcmd_folder) {
  send_install_event(id, "installing", messages::configuring_openvr);
  if (auto written = steamvr::write_null_driver_config(install_dir); !written) log::line(written.error());

  // SteamVR loads these Steam client libraries, which only Steam or SteamCMD bring.
  const fs::path targets[] = {install_dir / "bin" / "win64", install_dir / "drivers" / "lighthouse" / "bin" / "win64"};
  for (const char* library : {"steamclient64.dll", "tier0_s64.dll", "vstdlib_s64.dll"}) {
    const fs::path source = steamcmd_folder / library;
    if (!present(source)) continue;
    for (const auto& target : targets) {
      std::error_code ec;
      // Only missing copies are written, so libraries already shipped in SteamVR's folders are
      // left alone; copy errors are ignored.
      if (!present(target / library)) fs::copy_file(source, target / library, ec);
    }
  }

  // MSVCR120.dll in System32 is taken as the runtime being installed already.
  if (present(windows_folder() / "System32" / "MSVCR120.dll")) return;
  send_install_event(id, "installing", messages::installing_vcredist);
  const auto folder = download_folder();
  if (!folder) return;
  const fs::path installer = *folder / "vcredist_x64_2013.exe";
  // A failed download skips the runtime silently.
  if (!download_file(id, vcredist_2013_url(), installer, true)) return;
  (void)run_with_limit(installer.string(), {"/install", "/quiet", "/norestart"}, setup_limit);
  std::error_code ec;
  fs::remove(installer, ec);
}

}  // namespace quorix::software
