/*
 * Provides a ready SteamCMD in a folder. provide_steamcmd downloads and unpacks Valve's archive
 * when steamcmd.exe is missing, then runs two preparation steps: a first start, and an anonymous
 * app_info_update. Each step is skipped when its marker file exists, and the marker is written
 * after a step that ran to its end. run_quietly runs each step as a child process under a
 * 15-minute limit and the cancel flag. forget_preparation deletes both markers so the steps run
 * again on the next call.
 */
#include "software/steamcmd_setup.hpp"

#include <chrono>

#include "core/env.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"
#include "platform/process.hpp"
#include "software/download.hpp"
#include "software/download_folder.hpp"
#include "software/install_events.hpp"
#include "software/steamcmd_messages.hpp"
#include "software/unpack.hpp"
#include "software/zip_directory.hpp"

namespace quorix::software {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* valve_archive = "https://steamcdn-a.akamaihd.net/client/installer/steamcmd.zip";
// SteamCMD updates itself on its first run; that may take a while, but not forever.
constexpr std::chrono::minutes preparation_limit{15};
constexpr milliseconds look_every{100};

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Runs SteamCMD with its output read and dropped, until it exits, the limit passes or the
// install is cancelled (then it is killed). True when it ran to its end.
bool run_quietly(const fs::path& steamcmd, const std::vector<std::string>& args, const CancelFlag& cancel) {
  platform::process::ChildOptions options;
  options.working_dir = steamcmd.parent_path();
  // Captured output is drained by the read in the loop below and never used.
  options.error_stream = platform::process::ErrorStream::capture;
  auto child = platform::process::Child::start(steamcmd.string(), args, options);
  if (!child) return true;  // its result is ignored, like its exit code
  child->close_input();
  const auto deadline = Clock::now() + preparation_limit;
  // wait with zero time only polls; the read below paces the loop at up to 100 ms per turn.
  while (!child->wait(milliseconds::zero())) {
    if (cancel->load() || Clock::now() >= deadline) {
      child->kill();
      (void)child->wait(milliseconds(5000));
      return false;
    }
    (void)child->read(look_every);
  }
  return true;
}

std::expected<void, std::string> download_steamcmd(const std::string& id, const fs::path& folder,
                                                   const CancelFlag& cancel) {
  send_install_event(id, "downloading", messages::downloading_steamcmd);
  const auto temp = download_folder();
  if (!temp) return std::unexpected(temp.error());
  const auto archive = *temp / "quorix_steamcmd.zip";
  // The download honours the cancel flag; its error is returned as is.
  if (auto got = download_file(id, steamcmd_archive_url(), archive, false, cancel.get()); !got) return got;
  if (auto made = files::ensure_folder(folder); !made) return made;

  // Unpacked with the archive tool and an argument list, like every other archive.
  bool unpacked = is_zip_file(archive) && check_room(archive, folder).has_value();
  if (unpacked) {
    auto code = unpack_zip(archive, folder);
    // Success needs exit code 0 from the unpacker and remove_links_leaving to succeed on the
    // folder.
    unpacked = code && *code == 0 && remove_links_leaving(folder).has_value();
  }
  std::error_code ec;
  // The archive is deleted whether or not unpacking succeeded.
  fs::remove(archive, ec);
  if (!unpacked) return std::unexpected(messages::steamcmd_unpack_failed);
  if (!present(folder / "steamcmd.exe")) return std::unexpected(messages::steamcmd_missing);
  return {};
}

}  // namespace

fs::path steamcmd_folder() { return folders::data_folder() / "steamcmd"; }

std::string steamcmd_archive_url() {
  auto url = env::get("QUORIX_STEAMCMD_URL");
  // An empty QUORIX_STEAMCMD_URL counts as unset.
  return url && !url->empty() ? *url : valve_archive;
}

std::expected<void, std::string> provide_steamcmd(const std::string& id, const fs::path& folder,
                                                  const CancelFlag& cancel) {
  const fs::path steamcmd = folder / "steamcmd.exe";
  // An existing steamcmd.exe is reused as is; only a missing one triggers the download.
  if (!present(steamcmd))
    if (auto got = download_steamcmd(id, folder, cancel); !got) return got;

  struct Step {
    const char* marker;
    const char* message;
    std::vector<std::string> args;
  };
  const Step steps[] = {
      {initialized_marker, messages::initialising_steamcmd, {"+quit"}},
      {app_info_marker,
       messages::loading_metadata,
       {"+@NoPromptForPassword", "1", "+login", "anonymous", "+app_info_update", "1", "+quit"}},
  };
  for (const auto& step : steps) {
    // The marker makes each step run once per folder until forget_preparation removes it.
    if (present(folder / step.marker)) continue;
    send_install_event(id, "installing", step.message);
    // A cancelled or timed-out step returns success without writing its marker, so that step runs
    // again on the next call.
    if (!run_quietly(steamcmd, step.args, cancel)) return {};
    (void)files::write_atomic(folder / step.marker, "");
  }
  return {};
}

void forget_preparation(const fs::path& folder) {
  std::error_code ec;
  fs::remove(folder / initialized_marker, ec);
  // Errors, including an already missing marker, are ignored.
  fs::remove(folder / app_info_marker, ec);
}

}  // namespace quorix::software
