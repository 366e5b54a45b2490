/*
 * Drives the SteamVR commands through invoke against a simulated SteamVR in a sandbox, and checks
 * their progress events, their results and how the vrserver check is cached. Each test reads the
 * "steamvr_startup" events that an EventLog gathered during a call. steps() turns them into
 * status/message pairs, which are compared with the expected French messages. vrserver_seen()
 * drops the cached answer before asking, so it reflects the process list at that moment. The cache
 * tests call invalidate_vrserver_check() themselves to decide when the task list is asked again,
 * and count its runs through tasklist_runs().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <sstream>

#include "platform/process.hpp"

#include "event_log.hpp"
#include "invoke.hpp"
#include "steamvr/restart_flag.hpp"
#include "steamvr/startup.hpp"
#include "steamvr/vrserver.hpp"
#include "steamvr_sim.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::ordered_json;
using quorix::test::EventLog;
using quorix::test::invoke;
using quorix::test::invoke_ok;
using quorix::test::wait_until;
namespace steamvr = quorix::steamvr;

using Step = std::pair<std::string, std::string>;

// Turns each steamvr_startup payload into a (status, message) pair, such as
// {"status":"checking","message":"…"}. The expectations also require exactly two keys with status
// first, so an extra field or a reordered object fails the test instead of being dropped.
std::vector<Step> steps(EventLog& log) {
  std::vector<Step> out;
  for (const auto& p : log.named("steamvr_startup")) {
    EXPECT_EQ(p.size(), 2u) << p.dump();
    EXPECT_EQ(p.begin().key(), "status");
    out.emplace_back(p.at("status").get<std::string>(), p.at("message").get<std::string>());
  }
  return out;
}

// Drops the remembered answer first, so the result comes from the process list now; wait_until can
// poll this function directly.
bool vrserver_seen() {
  steamvr::invalidate_vrserver_check();
  return steamvr::vrserver_running();
}

// Has no members of its own: the tests use the sandbox fixture's scope, env, localappdata() and
// vrserver helpers.
class SteamVrControl : public quorix::test::SteamVrSandbox {};

TEST_F(SteamVrControl, StartSendsTheStepsOfEachSituation) {
  enum class Setup { running, not_installed, installed };
  struct Case {
    const char* name;
    Setup setup;
    std::vector<Step> events;
    std::optional<std::string> error;
  };
  // Each case lists every event in order. A running server stops after the first check, a missing
  // install fails after the search, and an install goes through launching and waiting to ready.
  // The error field holds the command's error text, which is shorter than the message of the final
  // error event.
  const Case cases[] = {
      {"already running",
       Setup::running,
       {{"checking", "Vérification de SteamVR…"}, {"already_running", "SteamVR est déjà en cours d'exécution"}},
       std::nullopt},
      {"not installed",
       Setup::not_installed,
       {{"checking", "Vérification de SteamVR…"},
        {"checking", "Recherche de SteamVR…"},
        {"error", "SteamVR introuvable. Installez-le depuis l'onglet Logiciels."}},
       "SteamVR introuvable"},
      {"started",
       Setup::installed,
       {{"checking", "Vérification de SteamVR…"},
        {"checking", "Recherche de SteamVR…"},
        {"launching", "Lancement de SteamVR…"},
        {"waiting", "Démarrage de vrserver…"},
        {"ready", "SteamVR est prêt"}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The three cases share one fixture, so each first kills what the previous case started and
    // empties the install folder; otherwise "not installed" would still see the server that
    // "already running" launched.
    quorix::test::kill_scope(scope);
    fs::remove_all(localappdata());
    if (c.setup == Setup::running) start_vrserver();
    if (c.setup == Setup::installed) quorix::test::install_sim_steamvr(localappdata());
    // Setup has just changed the processes and files, so an answer remembered from the previous
    // case must not be reused.
    steamvr::invalidate_vrserver_check();

    EventLog log;
    auto r = invoke("start_steamvr");
    EXPECT_EQ(steps(log), c.events);
    if (c.error) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), *c.error);
    } else {
      ASSERT_TRUE(r.has_value()) << r.error();
      // vrserver_seen asks afresh, so it must find the server the command started.
      EXPECT_TRUE(vrserver_seen());
    }
  }
}

// The simulation never brings vrserver up, and the timeout is lowered to 2.5 s so the test ends
// quickly. The expected final message still names 30 seconds, whatever the timeout setting.
TEST_F(SteamVrControl, AStartThatNeverSeesVrserverTimesOut) {
  quorix::test::install_sim_steamvr(localappdata());
  env.set("QUORIX_SIM_VRSERVER_NEVER", "1");
  env.set("QUORIX_STEAMVR_START_TIMEOUT_MS", "2500");

  EventLog log;
  auto r = invoke("start_steamvr");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Timeout démarrage SteamVR");

  auto s = steps(log);
  const std::vector<Step> head{{"checking", "Vérification de SteamVR…"},
                               {"checking", "Recherche de SteamVR…"},
                               {"launching", "Lancement de SteamVR…"},
                               {"waiting", "Démarrage de vrserver…"}};
  // At least two progress lines must lie between the four fixed steps and the final error, so the
  // loop below has seconds to compare.
  ASSERT_GE(s.size(), head.size() + 2);
  EXPECT_EQ(std::vector<Step>(s.begin(), s.begin() + 4), head);
  EXPECT_EQ(s.back(), Step("error", "Timeout : vrserver.exe n'a pas démarré dans les 30 secondes"));
  // In between: one "waiting" per poll, counting the elapsed whole seconds up.
  std::vector<long> seconds;
  // i + 1 < s.size() stops before the last entry, which is the error. A middle message such as
  // "Démarrage de vrserver… (2s)" gives 2: stol reads the digits after the prefix and stops at
  // 's'.
  for (size_t i = head.size(); i + 1 < s.size(); ++i) {
    EXPECT_EQ(s[i].first, "waiting");
    const std::string prefix = "Démarrage de vrserver… (";
    ASSERT_TRUE(s[i].second.starts_with(prefix) && s[i].second.ends_with("s)")) << s[i].second;
    seconds.push_back(std::stol(s[i].second.substr(prefix.size())));
  }
  ASSERT_GE(seconds.size(), 2u);
  // is_sorted allows equal neighbours, for two polls in the same second, but front < back requires
  // the count to advance during the wait.
  EXPECT_TRUE(std::is_sorted(seconds.begin(), seconds.end()));
  EXPECT_LT(seconds.front(), seconds.back());
}

// tasklist_runs() counts runs of the simulated task list, so its growth from before shows whether
// a check reached the system or came from the remembered answer.
TEST_F(SteamVrControl, TheCheckAsksTheTaskListOnceWithinFiveSeconds) {
  start_vrserver();
  steamvr::invalidate_vrserver_check();
  const size_t before = tasklist_runs();
  EXPECT_EQ(invoke_ok("check_steamvr_running"), true);
  quorix::test::kill_scope(scope);
  // The server just ended, but the second answer comes from memory.
  EXPECT_EQ(invoke_ok("check_steamvr_running"), true);
  EXPECT_EQ(tasklist_runs(), before + 1);
  // Marked stale, the next check asks the system again.
  steamvr::invalidate_vrserver_check();
  EXPECT_EQ(invoke_ok("check_steamvr_running"), false);
  EXPECT_EQ(tasklist_runs(), before + 2);
}

// The 700 ms delay keeps the first task-list run open long enough for all four threads to arrive
// while it is in progress. One extra run for four answers shows that they waited on that run
// instead of each starting its own.
TEST_F(SteamVrControl, CallersThatAskDuringACheckShareItsRun) {
  start_vrserver();
  env.set("QUORIX_SIM_TASKLIST_DELAY_MS", "700");
  steamvr::invalidate_vrserver_check();
  const size_t before = tasklist_runs();
  std::vector<std::future<std::expected<bool, std::string>>> answers;
  for (int i = 0; i < 4; ++i) answers.push_back(std::async(std::launch::async, steamvr::check_vrserver));
  for (auto& a : answers) {
    auto r = a.get();
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_TRUE(*r);
  }
  EXPECT_EQ(tasklist_runs(), before + 1);

  // A check asked after an invalidation does not take the answer of a run that began before it.
  steamvr::invalidate_vrserver_check();
  // older starts a run. Once the counter shows that run has begun, a second invalidation makes the
  // next caller start its own run (before + 3) instead of taking the answer of the earlier one.
  // Both answers are true because the server keeps running.
  auto older = std::async(std::launch::async, steamvr::check_vrserver);
  ASSERT_TRUE(wait_until([&] { return tasklist_runs() == before + 2; }, std::chrono::seconds(10)));
  steamvr::invalidate_vrserver_check();
  EXPECT_EQ(steamvr::check_vrserver(), true);
  EXPECT_EQ(tasklist_runs(), before + 3);
  EXPECT_EQ(older.get(), true);
}

// With an empty tool list the task list cannot run. check_vrserver reports this as an error with a
// fixed prefix, while the command reached through invoke turns the same failure into false.
TEST_F(SteamVrControl, ACheckThatCannotRunCountsAsNotRunning) {
  use_only_tools({});
  auto r = steamvr::check_vrserver();
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("Impossible de vérifier vrserver.exe: ")) << r.error();
  EXPECT_EQ(invoke_ok("check_steamvr_running"), false);
}

// Runs the real tasklist, filtered to vrserver.exe with no header, and keeps the second column of
// each row; a row "vrserver.exe 4242 …" gives "4242". getline drops the rest of the row so that
// the next >> starts on the following row. A failed run is read as empty output and gives an empty
// set.
std::set<std::string> vrserver_pids() {
  auto out = quorix::platform::process::run("tasklist", {"/FI", "IMAGENAME eq vrserver.exe", "/NH"});
  std::set<std::string> pids;
  std::istringstream rows(out ? out->out : "");
  for (std::string image, pid, rest; rows >> image;) {
    if (image == "vrserver.exe" && rows >> pid) pids.insert(pid);
    std::getline(rows, rest);
  }
  return pids;
}

// Exactly one server before and after, with different pids, shows that the restart ended the old
// server and launched another.
TEST_F(SteamVrControl, RestartReplacesTheServerAndClearsTheRestartFlag) {
  start_vrserver();
  const auto before = vrserver_pids();
  ASSERT_EQ(before.size(), 1u);
  steamvr::mark_restart_needed();
  EXPECT_EQ(invoke_ok("steamvr_restart_needed"), true);

  EventLog log;
  ASSERT_TRUE(invoke("restart_steamvr").has_value());
  auto s = steps(log);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[0], Step("stopping", "Arrêt de SteamVR…"));
  EXPECT_EQ(s[1], Step("launching", "Redémarrage de SteamVR…"));
  EXPECT_EQ(s.back(), Step("ready", "SteamVR redémarré"));
  // Any number of waiting events may come between launching and ready, one for each poll the
  // restart needed.
  for (size_t i = 2; i + 1 < s.size(); ++i) EXPECT_EQ(s[i].first, "waiting");
  EXPECT_EQ(invoke_ok("steamvr_restart_needed"), false);
  const auto after = vrserver_pids();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(*after.begin(), *before.begin());
}

TEST_F(SteamVrControl, TheRestartFlagIsRaisedByOthersAndClearedByTheUi) {
  EXPECT_EQ(invoke_ok("steamvr_restart_needed"), false);
  steamvr::mark_restart_needed();
  EXPECT_EQ(invoke_ok("steamvr_restart_needed"), true);
  // Clearing answers null, and the flag reads false again afterwards.
  EXPECT_TRUE(invoke_ok("clear_steamvr_restart_needed").is_null());
  EXPECT_EQ(invoke_ok("steamvr_restart_needed"), false);
}

// Polls vrserver_seen, which drops the cache on each try, so the test also passes when the server
// comes up only after launch_at_startup has returned.
TEST_F(SteamVrControl, StartUpLaunchesSteamVrWhenItsOptionIsOn) {
  quorix::test::install_sim_steamvr(localappdata());
  steamvr::launch_at_startup();
  EXPECT_TRUE(wait_until(vrserver_seen));
}

}  // namespace
