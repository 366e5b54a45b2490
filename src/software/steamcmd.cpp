/*
 * Installs a Steam application with SteamCMD. It checks the application number, registers the
 * install for cancellation, prepares SteamCMD, runs it into the expanded absolute install folder,
 * and then judges the result. Cancellation is checked after preparation and after the run. A
 * success ends with post-install steps, an extra SteamVR step, full progress and a done event.
 */
#include "software/steamcmd.hpp"

#include <algorithm>

#include "core/env.hpp"
#include "core/files.hpp"
#include "software/cancellation.hpp"
#include "software/install_events.hpp"
#include "software/steamcmd_finish.hpp"
#include "software/steamcmd_messages.hpp"
#include "software/steamcmd_run.hpp"
#include "software/steamcmd_setup.hpp"

namespace quorix::software {

namespace fs = std::filesystem;

namespace {

// An application number is digits only: anything else could be read by SteamCMD as a
// command of its own ("+…").
bool is_app_id(const std::string& app_id) {
  // At most ten digits are accepted, and an empty number is rejected.
  return !app_id.empty() && app_id.size() <= 10 &&
         std::all_of(app_id.begin(), app_id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool mentions_missing_configuration(const SteamCmdProgress& progress) {
  // Only the lines the progress keeps are searched, ignoring ASCII case.
  return std::any_of(progress.recent_lines().begin(), progress.recent_lines().end(), [](const std::string& line) {
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower.find("missing configuration") != std::string::npos;
  });
}

}  // namespace

std::expected<void, std::string> install_via_steamcmd(const SteamCmdRequest& r) {
  if (!is_app_id(r.app_id)) return std::unexpected(messages::invalid_app_id + r.app_id);
  // The registration lives until this function returns. A failing begin is returned with its own
  // error.
  auto registration = CancelRegistration::begin(r.id);
  if (!registration) return std::unexpected(registration.error());
  const auto& cancel = (*registration)->flag();
  const fs::path folder = steamcmd_folder();

  if (auto ready = provide_steamcmd(r.id, folder, cancel); !ready) return ready;
  // This catches a cancellation that arrived during preparation.
  if (cancel->load()) return install_cancelled(r.id);

  const auto expanded = env::expand_percent_vars(r.install_dir);
  if (!expanded) return std::unexpected(expanded.error());
  const fs::path install_dir = *expanded;
  // SteamCMD would read a relative folder from its own, and one starting with "+" as a command.
  if (!install_dir.is_absolute()) return std::unexpected(messages::invalid_install_dir + *expanded);
  // The install folder must exist before SteamCMD runs.
  if (auto made = files::ensure_folder(install_dir); !made) return made;
  send_install_event(r.id, "installing", messages::starting_steamcmd);

  auto run = run_steamcmd(r.id, folder / "steamcmd.exe", install_dir, r.app_id, cancel);
  if (!run) return std::unexpected(run.error());
  if (run->cancelled) return install_cancelled(r.id);

  // Either signal is enough: a seen success line counts even with a non-zero exit code, and exit
  // code 0 counts without one.
  const bool success = run->progress.success_seen() || run->exit_code == 0;
  // The preparation is forgotten only when no success was seen and a kept line mentions missing
  // configuration, whether or not the exit code was 0.
  if (!run->progress.success_seen() && mentions_missing_configuration(run->progress)) forget_preparation(folder);
  if (!success) {
    const std::string text = failure_text(*run->exit_code, run->progress, folder);
    send_install_event(r.id, "error", text);
    return std::unexpected(text);
  }

  run_post_install(r, install_dir);
  // Only SteamVR gets this extra step, after the post-install steps.
  if (r.app_id == steamvr_app_id) complete_steamvr(r.id, install_dir, folder);
  // Progress reaches 100 before the done event.
  send_download_progress(r.id, 100, 100, messages::finished);
  send_install_event(r.id, "done");
  return {};
}

}  // namespace quorix::software
