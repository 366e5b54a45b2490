/*
 * Drives SteamVR's start and restart as a sequence of steamvr_startup progress events: locate
 * vrstartup.exe, launch it detached, then poll until vrserver.exe appears in the task list or the
 * time-out passes. start_steamvr skips all of this when the server already runs. restart_steamvr
 * first kills the SteamVR processes and clears the restart-needed flag once the server is back.
 * launch_at_startup is the silent variant used at program start.
 */
#include "steamvr/startup.hpp"

#include <charconv>
#include <thread>

#include "core/env.hpp"
#include "settings/flags.hpp"
#include "steamvr/locator.hpp"
#include "steamvr/processes.hpp"
#include "steamvr/progress.hpp"
#include "steamvr/restart_flag.hpp"
#include "steamvr/vrserver.hpp"

namespace quorix::steamvr {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kDefaultTimeout{30000};
constexpr milliseconds kPollEvery{500};

constexpr const char* kNotFoundMessage = "SteamVR introuvable. Installez-le depuis l'onglet Logiciels.";
constexpr const char* kNotFoundError = "SteamVR introuvable";
constexpr const char* kTimeoutMessage = "Timeout : vrserver.exe n'a pas démarré dans les 30 secondes";
constexpr const char* kTimeoutError = "Timeout démarrage SteamVR";

// Locates vrstartup.exe and launches it; a missing SteamVR is reported through not_found.
std::expected<void, std::string> launch_with_events(const std::string& launching_message) {
  auto exe = locate_vrstartup();
  if (!exe) return not_found();
  return launch_with_progress(*exe, launching_message);
}

}  // namespace

std::unexpected<std::string> not_found() {
  emit_progress("error", kNotFoundMessage);
  return std::unexpected<std::string>(kNotFoundError);
}

std::expected<void, std::string> launch_with_progress(const std::filesystem::path& vrstartup,
                                                      const std::string& launching_message) {
  emit_progress("launching", launching_message);
  if (auto started = launch_vrstartup(vrstartup); !started) {
    const std::string message = "Impossible de lancer SteamVR : " + started.error();
    emit_progress("error", message);
    return std::unexpected(message);
  }
  return {};
}

milliseconds start_timeout() {
  if (auto text = env::get("QUORIX_STEAMVR_START_TIMEOUT_MS")) {
    long long ms = 0;
    // The whole text must parse to a positive value: "1500" gives 1.5 s, while "15s", "0", "-5" or
    // a number too big for long long all fall back to 30 s.
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), ms);
    if (ec == std::errc() && end == text->data() + text->size() && ms > 0) return milliseconds(ms);
  }
  return kDefaultTimeout;
}

std::expected<void, std::string> wait_for_vrserver() {
  const auto timeout = start_timeout();
  const auto started = Clock::now();
  while (Clock::now() - started < timeout) {
    // The cached answer is dropped before each poll, so every check asks the task list afresh
    // instead of reusing an answer up to 5 s old; the first check comes after one 500 ms pause.
    invalidate_vrserver_check();
    std::this_thread::sleep_for(kPollEvery);
    if (vrserver_running()) return {};
    // Whole seconds, truncated: 1.9 s elapsed shows as 1s.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();
    emit_progress("waiting", "Démarrage de vrserver… (" + std::to_string(seconds) + "s)");
  }
  emit_progress("error", kTimeoutMessage);
  return std::unexpected(kTimeoutError);
}

std::expected<void, std::string> start_steamvr() {
  emit_progress("checking", "Vérification de SteamVR…");
  if (vrserver_running()) {
    emit_progress("already_running", "SteamVR est déjà en cours d'exécution");
    return {};
  }
  emit_progress("checking", "Recherche de SteamVR…");
  if (auto launched = launch_with_events("Lancement de SteamVR…"); !launched) return launched;
  emit_progress("waiting", "Démarrage de vrserver…");
  if (auto ready = wait_for_vrserver(); !ready) return ready;
  emit_progress("ready", "SteamVR est prêt");
  return {};
}

std::expected<void, std::string> restart_steamvr() {
  emit_progress("stopping", "Arrêt de SteamVR…");
  stop_steamvr_processes();
  // Forgets the answer from before the kill, so other callers of the check stop seeing the old
  // server.
  invalidate_vrserver_check();
  if (auto launched = launch_with_events("Redémarrage de SteamVR…"); !launched) return launched;
  if (auto ready = wait_for_vrserver(); !ready) return ready;
  // Cleared only once the new vrserver is seen; a failed launch or wait leaves the flag raised.
  clear_restart_needed();
  emit_progress("ready", "SteamVR redémarré");
  return {};
}

void launch_at_startup() {
  if (!settings::get_flag(settings::Flag::steamvr_on_startup) || vrserver_running()) return;
  // A failed launch is ignored, and no event is sent.
  if (auto exe = locate_vrstartup()) (void)launch_vrstartup(*exe);
}

}  // namespace quorix::steamvr
