/*
 * Hides and shows vrmonitor.exe's titled top-level windows. A background service repeats a hiding
 * pass every 2 s; the pass acts only while the hidden-on-startup option is on, vrserver.exe runs
 * and no pairing is open. Opening pairing raises the shared pairing_window_open flag, starts
 * SteamVR if needed and brings the windows forward. Closing pairing lowers the flag and hides the
 * windows at once.
 */
#include "steamvr/windows.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/services.hpp"
#include "settings/flags.hpp"
#include "steamvr/locator.hpp"
#include "steamvr/processes.hpp"
#include "steamvr/startup.hpp"
#include "steamvr/vrserver.hpp"

namespace quorix::steamvr {

namespace tw = platform::top_windows;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr std::string_view kMonitorImage = "vrmonitor.exe";
constexpr std::chrono::seconds kHiderPeriod{2};

std::atomic<bool> pairing_window_open{false};

bool hidden_mode() { return settings::get_flag(settings::Flag::steamvr_hidden_on_startup); }

void hide_visible_windows() {
  for (const auto& w : steamvr_windows())
    if (w.visible) tw::hide(w.id);
}

}  // namespace

std::vector<tw::TopWindow> steamvr_windows() {
  std::vector<tw::TopWindow> out;
  for (auto& w : tw::enumerate()) {
    // Untitled windows are skipped, and matching is on the end of the program path.
    if (!w.title.empty() && w.program_path.ends_with(kMonitorImage)) out.push_back(std::move(w));
  }
  return out;
}

void hide_windows_pass() {
  if (hidden_mode() && !pairing_window_open && vrserver_running()) hide_visible_windows();
}

platform::services::Service& window_hider() {
  static platform::services::Service hider("steamvr-window-hider", [](std::stop_token stop) {
    // The pass runs once at start, then again after each pause for as long as pause returns true.
    do hide_windows_pass();
    while (platform::services::pause(stop, kHiderPeriod));
  });
  return hider;
}

void start_window_hider() { window_hider().start(); }

std::expected<void, std::string> open_steamvr_pairing() {
  // Raised first so that the hider leaves the windows alone while they are shown; only a missing
  // SteamVR lowers it here, otherwise it stays up until close_steamvr_pairing.
  pairing_window_open = true;
  if (!vrserver_running()) {
    auto exe = locate_vrstartup();
    if (!exe) {
      pairing_window_open = false;
      return std::unexpected("SteamVR introuvable. Installez-le depuis l'onglet Logiciels.");
    }
    (void)launch_vrstartup(*exe);
    const auto started = Clock::now();
    const auto timeout = start_timeout();
    // A server that never appears is not an error; the window search below still runs.
    while (Clock::now() - started < timeout) {
      std::this_thread::sleep_for(milliseconds(500));
      invalidate_vrserver_check();
      if (vrserver_running()) break;
    }
  }
  // Windows are sought every 400 ms for up to 10 s, and finding none still returns success.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (true) {
    auto windows = steamvr_windows();
    if (!windows.empty()) {
      for (const auto& w : windows) tw::show(w.id);
      tw::bring_to_foreground(windows.front().id);
      break;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(milliseconds(400));
  }
  return {};
}

void close_steamvr_pairing() {
  pairing_window_open = false;
  if (hidden_mode()) hide_visible_windows();
}

}  // namespace quorix::steamvr
