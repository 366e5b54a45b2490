/*
 * Starts programs after expanding %NAME% variables and skips the start when the same program
 * already runs. SteamVR's vrstartup and the hot-folder print program are checked against the
 * system. Any other program is checked in the launched-program registry, which records each
 * started process under its expanded path together with the path as written.
 */
#include "software/launch.hpp"

#include <algorithm>
#include <utility>

#include "base/text.hpp"
#include "core/env.hpp"
#include "platform/process.hpp"
#include "software/launched_programs.hpp"
#include "steamvr/vrserver.hpp"

namespace quorix::software {

namespace {

// Only ASCII letters are lowered and other bytes pass unchanged, so the name checks below ignore
// case only for ASCII.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return out;
}

}  // namespace

bool hot_folder_print_running() {
  auto out = platform::process::run("tasklist", {"/FI", "IMAGENAME eq HotFolderPrint.exe", "/NH"});
  // A failed tasklist run counts as not running, and its output is decoded lossily before the
  // search.
  return out && text::utf8_lossy(out->out).find("HotFolderPrint.exe") != std::string::npos;
}

std::vector<std::string> running_programs() { return launched::running_paths(); }

std::expected<void, std::string> launch_software(const std::string& exe_path) {
  const auto expanded = env::expand_percent_vars(exe_path);
  if (!expanded) return std::unexpected(expanded.error());
  const std::string& path = *expanded;
  const std::string lower = ascii_lower(path);
  // When the vrserver check fails, value_or(false) treats SteamVR as not running, so vrstartup is
  // started.
  if (lower.find("vrstartup") != std::string::npos && steamvr::check_vrserver().value_or(false)) return {};
  if (lower.find("hotfolderprint") != std::string::npos && hot_folder_print_running()) return {};

  // A game pressed twice, or from two windows, runs once.
  if (launched::running(path)) return {};

  platform::process::Options options;
  options.no_window = false;
  auto started = platform::process::spawn_watched(path, {}, options);
  if (!started) return std::unexpected("Impossible de lancer " + path + " : " + started.error());
  // The process is kept under the expanded path, with the path as written, which is what
  // running_programs returns.
  launched::remember(path, exe_path, std::move(*started));
  return {};
}

}  // namespace quorix::software
