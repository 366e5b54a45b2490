/*
 * Integration tests for the install_via_steamcmd and cancel_install commands, run against a
 * simulated SteamCMD whose behaviour is picked by QUORIX_SIM_STEAMCMD_SCENARIO. The fixture points
 * every path the install uses into the sandbox root and routes both download URLs to a local HTTP
 * server. place_steamcmd stands in for an earlier first install. steamcmd_runs splits the argument
 * log the simulator writes into one list per run, and steamcmd_running asks tasklist whether a
 * client process is still alive. The tests cover the status and progress sequence, cancellation
 * speed and reach, failure messages, the timeout on a lingering client, request validation and
 * peak memory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <future>

#include "event_log.hpp"
#include "http_server.hpp"
#include "invoke.hpp"
#include "platform/process.hpp"
#include "steamvr/vrserver.hpp"
#include "steamvr_sim.hpp"

// The process environment, passed unchanged to the quorixctl child in peak_kib_of_install.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::EventLog;
using quorix::test::invoke;
using quorix::test::invoke_ok;
using quorix::test::wait_until;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class SteamCmdInstall : public quorix::test::SteamVrSandbox {
 protected:
  void SetUp() override {
    SteamVrSandbox::SetUp();
    // TMPDIR points inside root, so temporary files of the install stay in the sandbox and go away
    // with it.
    fs::create_directories(root / "tmp");
    env.set("TMPDIR", (root / "tmp").string());
    env.set("QUORIX_BUILD_DIR", quorix::test::binary_dir().string());
    env.set("QUORIX_SIM_STEAMVR_INSTALL", (quorix::test::source_dir() / "sim" / "steamvr" / "install.sh").string());
    env.set("QUORIX_SIM_STEAMCMD_LOG", steamcmd_log().string());
    // The default scenario; tests that need another set it again after SetUp, before invoking.
    env.set("QUORIX_SIM_STEAMCMD_SCENARIO", "success");
    // A Windows folder with the runtimes present: nothing to download unless a test says so.
    write(windows() / "System32" / "MSVCR120.dll", "");
    env.set("SYSTEMROOT", windows().string());
    // Both downloads come from the local server, but routes are only added by the full-install
    // test; the others call place_steamcmd so no download is expected.
    env.set("QUORIX_STEAMCMD_URL", server.url("/steamcmd.zip"));
    env.set("QUORIX_VCREDIST_2013_URL", server.url("/vcredist_x64_2013.exe"));
  }

  fs::path windows() const { return root / "windows"; }
  fs::path steamcmd_folder() const { return data_folder() / "steamcmd"; }
  fs::path steamcmd_log() const { return root / "steamcmd.log"; }
  // The folder that the request's installDir "%LOCALAPPDATA%/Quorix/SteamVR" names; the full
  // install expects it expanded to this path in the +force_install_dir argument.
  fs::path steamvr_copy() const { return localappdata() / "Quorix" / "SteamVR"; }

  // SteamCMD already provided and prepared, as after a first install.
  void place_steamcmd() {
    fs::create_directories(steamcmd_folder());
    // copy_file throws if the target exists, so the failure test calls remove_all on the folder
    // before placing it again.
    fs::copy_file(quorix::test::source_dir() / "sim" / "bin" / "steamcmd.exe", steamcmd_folder() / "steamcmd.exe");
    // Both marker files are the ones the full install creates and a missing-configuration failure
    // removes.
    write(steamcmd_folder() / ".initialized", "");
    write(steamcmd_folder() / ".app_info_loaded", "");
  }

  // A request with no post-install step, so only the SteamCMD run and its own setup produce
  // events.
  json request(const std::string& id, const std::string& app_id) {
    return {{"id", id},
            {"appId", app_id},
            {"installDir", "%LOCALAPPDATA%/Quorix/SteamVR"},
            {"postInstallCmd", nullptr},
            {"postInstallArgs", json::array()},
            {"postInstallUrl", nullptr},
            {"postInstallExtract", false}};
  }

  // The runs of the stand-in, each as its argument list.
  std::vector<std::vector<std::string>> steamcmd_runs() {
    // Starts with one open list; each "--" line opens the next, and the final pop_back drops the
    // list after the last separator. A log "+quit\n--\na\nb\n--\n" gives [[+quit],[a,b]]; no log
    // gives [[]] and then an empty result.
    std::vector<std::vector<std::string>> runs(1);
    std::istringstream in(fs::exists(steamcmd_log()) ? read(steamcmd_log()) : "");
    for (std::string line; std::getline(in, line);) {
      if (line == "--")
        runs.emplace_back();
      else
        runs.back().push_back(line);
    }
    runs.pop_back();
    return runs;
  }

  bool steamcmd_running() {
    // /NH drops the header line, so the name only appears when a matching process is listed; a
    // failed tasklist run counts as not running.
    auto out = quorix::platform::process::run("tasklist", {"/FI", "IMAGENAME eq steamcmd.exe", "/NH"});
    return out && out->out.find("steamcmd.exe") != std::string::npos;
  }

  quorix::test::HttpServer server;
};

// Keeps only download_progress events that carry a message, checking that progress is reported in
// percent units: total is 100 and downloaded equals percent. Percents go to the out parameter in
// event order, messages are returned.
std::vector<std::string> messages_of_progress(const EventLog& log, std::vector<int>* percents) {
  std::vector<std::string> out;
  for (const auto& p : log.named("download_progress")) {
    if (!p.contains("message")) continue;
    EXPECT_EQ(p.at("total"), 100);
    EXPECT_EQ(p.at("downloaded"), p.at("percent"));
    percents->push_back(p.at("percent").get<int>());
    out.push_back(p.at("message"));
  }
  return out;
}

TEST_F(SteamCmdInstall, AFullSteamVrInstallFollowsThePhasesAndGivesAWorkingCopy) {
  // SteamCMD comes from its archive; the runtime is missing and comes from its installer.
  const fs::path zip = root / "steamcmd.zip";
  // Packs the simulator's steamcmd.exe into a zip with bsdtar so the install has a real archive to
  // download and extract.
  auto packed =
      quorix::platform::process::run("bsdtar", {"-c", "--format", "zip", "-f", zip.string(), "-C",
                                                (quorix::test::source_dir() / "sim" / "bin").string(), "steamcmd.exe"});
  ASSERT_TRUE(packed && packed->exit_code == 0);
  server.route("/steamcmd.zip", {.body = read(zip)});
  // The runtime "installer" is a shell script that writes its arguments one per line to
  // VCREDIST_LOG, checked after the install.
  server.route("/vcredist_x64_2013.exe", {.body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VCREDIST_LOG\"\n"});
  env.set("VCREDIST_LOG", (root / "vcredist.log").string());
  // Removing the runtime DLL from the fake Windows folder makes the install download and run the
  // Visual C++ installer.
  fs::remove(windows() / "System32" / "MSVCR120.dll");

  EventLog log;
  auto r = invoke("install_via_steamcmd", request("steamvr", "250820"));
  ASSERT_TRUE(r.has_value()) << r.error();

  const std::vector<std::string> statuses = {
      "downloading: Téléchargement de SteamCMD…",
      "installing: Initialisation de SteamCMD…",
      "installing: Chargement des métadonnées Steam…",
      "installing: Démarrage de SteamCMD…",
      "installing: Connexion à Steam…",
      "installing: Mise a jour de SteamCMD...",
      "installing: Initialisation de SteamCMD...",
      "installing: Connexion a Steam...",
      "installing: Synchronisation avec Steam...",
      "installing: Recuperation des infos utilisateur...",
      "installing: Configuration...",
      "installing: Preparation des fichiers...",
      "installing: Preparation des fichiers... 0 Mo / 2,00 Go",
      "installing: Telechargement...",
      "installing: Telechargement... 512 Mo / 2,00 Go",
      "installing: Telechargement... 2,00 Go / 2,00 Go",
      "installing: Validation...",
      "installing: Validation... 1,00 Go / 2,00 Go",
      "installing: Finalisation...",
      "installing: Finalisation... 2,00 Go / 2,00 Go",
      "installing: Configuration finale...",
      "installing: Configuration d'OpenVR…",
      "installing: Installation de Visual C++ 2013 Redistributable…",
      "done",
  };
  // The full ordered sequence of "status: message" pairs, from the download through OpenVR setup
  // and the runtime installer to "done".
  EXPECT_EQ(log.install_statuses(), statuses);
  std::vector<int> percents;
  const auto phases = messages_of_progress(log, &percents);
  // Percents never go down and end at 100.
  EXPECT_EQ(percents, (std::vector<int>{2, 4, 6, 45, 88, 93, 99, 99, 100}));
  EXPECT_EQ(phases.back(), "Termine");

  // Every line reached the page as plain text: no escape sequence, no window title.
  std::vector<std::string> lines;
  for (const auto& l : log.named("steamcmd_log")) {
    EXPECT_EQ(l.at("id"), "steamvr");
    lines.push_back(l.at("line"));
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Redirecting stderr to 'C:\\steamcmd\\logs\\stderr.txt'");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Loading Steam API...OK"), lines.end());
  // No line may keep an escape (0x1b) or bell (0x07) character.
  for (const auto& l : lines) EXPECT_EQ(l.find_first_of("\x1b\x07"), std::string::npos) << l;

  const auto runs = steamcmd_runs();
  // Three runs in total; the first only quits and the last installs with validation, while the
  // middle run's arguments are not checked here.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], std::vector<std::string>{"+quit"});
  EXPECT_EQ(runs[2],
            (std::vector<std::string>{"+@NoPromptForPassword", "1", "+force_install_dir", steamvr_copy().string(),
                                      "+login", "anonymous", "+app_update", "250820", "validate", "+quit"}));
  EXPECT_TRUE(fs::exists(steamcmd_folder() / ".initialized"));
  EXPECT_TRUE(fs::exists(steamcmd_folder() / ".app_info_loaded"));
  for (const fs::path& dir :
       {steamvr_copy() / "bin" / "win64", steamvr_copy() / "drivers" / "lighthouse" / "bin" / "win64"})
    for (const char* dll : {"steamclient64.dll", "tier0_s64.dll", "vstdlib_s64.dll"})
      EXPECT_TRUE(fs::exists(dir / dll)) << dir / dll;
  // The OpenVR paths file must name the installed copy as the runtime.
  EXPECT_EQ(json::parse(read(localappdata() / "openvr" / "openvrpaths.vrpath")).at("runtime")[0],
            steamvr_copy().string());
  EXPECT_EQ(read(root / "vcredist.log"), "/install\n/quiet\n/norestart\n");
  EXPECT_FALSE(steamcmd_running());

  // The installed copy is the one SteamVR starts from.
  quorix::steamvr::invalidate_vrserver_check();
  // Starting SteamVR afterwards checks that the copy is usable: its vrserver.exe exists and
  // vrserver is reported running.
  ASSERT_TRUE(invoke("start_steamvr").has_value());
  EXPECT_TRUE(fs::exists(steamvr_copy() / "bin" / "win64" / "vrserver.exe"));
  quorix::steamvr::invalidate_vrserver_check();
  EXPECT_TRUE(quorix::steamvr::vrserver_running());
}

TEST_F(SteamCmdInstall, CancellingEndsSteamCmdWithinHalfASecond) {
  place_steamcmd();
  env.set("QUORIX_SIM_STEAMCMD_SCENARIO", "slow");
  EventLog log;
  // std::launch::async runs the blocking invoke on its own thread so this thread can wait for
  // progress and then cancel.
  auto running =
      std::async(std::launch::async, [&] { return invoke("install_via_steamcmd", request("slow", "228980")); });
  // Waits until the download phase reports at least 12 percent, so SteamCMD is mid-transfer when
  // the cancel arrives.
  ASSERT_TRUE(wait_until([&] {
    for (const auto& p : log.named("download_progress"))
      if (p.value("message", "") == "Telechargement..." && p.at("percent").get<int>() >= 12) return true;
    return false;
  }));
  ASSERT_TRUE(steamcmd_running());
  // Time is measured from the cancel request to the moment the install call has returned; wait_for
  // bounds a hang at five seconds.
  const auto asked = Clock::now();
  ASSERT_TRUE(invoke("cancel_install", {{"id", "slow"}}).has_value());
  ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const auto answered = Clock::now();
  auto r = running.get();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "cancelled");
  EXPECT_LT(answered - asked, milliseconds(500));
  EXPECT_FALSE(steamcmd_running());
  EXPECT_EQ(log.install_statuses().back(), "cancelled: Installation annulée");
  // The registration ended with the install.
  EXPECT_EQ(invoke("cancel_install", {{"id", "slow"}}).error(), "Aucune installation en cours pour slow");
}

// A process of the run that left its session with setsid is out of reach of a kill of the
// session's group; cancelling ends it all the same, whether its parent still runs or not.
TEST_F(SteamCmdInstall, CancellingEndsWhatSteamCmdStartedInASessionOfItsOwn) {
  place_steamcmd();
  // Reads /proc/<pid>/stat; the state letter sits two characters after ") ", the end of the
  // command name. A missing file, as for a reaped process, counts as not alive.
  const auto alive = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto state = line.find(") ");
    return state != std::string::npos && line[state + 2] != 'Z';  // a zombie has ended
  };
  // Both scenarios have the simulator write the pid of a detached sleeper to the pids file;
  // escape_orphan is the case where its parent no longer runs.
  for (const char* scenario : {"escape_session", "escape_orphan"}) {
    SCOPED_TRACE(scenario);
    const auto pids = root / (std::string(scenario) + ".pids");
    env.set("QUORIX_SIM_STEAMCMD_SCENARIO", scenario);
    env.set("QUORIX_SIM_STEAMCMD_PIDS", pids.string());
    auto running =
        std::async(std::launch::async, [&] { return invoke("install_via_steamcmd", request("escape", "228980")); });
    pid_t sleeper = 0;
    // Waits until the pid has been read and that process is running, so the cancel is sent only
    // once the escaped process exists.
    ASSERT_TRUE(wait_until([&] { return (std::ifstream(pids) >> sleeper) && alive(sleeper); }));
    ASSERT_TRUE(invoke("cancel_install", {{"id", "escape"}}).has_value());
    ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(running.get().error(), "cancelled");
    EXPECT_FALSE(alive(sleeper)) << "process " << sleeper << " left the session and still runs";
    // Kills a survivor so a failure here leaves no process behind for the next scenario or test.
    if (alive(sleeper)) ::kill(sleeper, SIGKILL);
    EXPECT_FALSE(steamcmd_running());
  }
}

TEST_F(SteamCmdInstall, AFailedRunExplainsItselfAndMissingConfigurationResetsThePreparation) {
  // SteamCMD's recent output lines joined with " | ", which the error message quotes before the
  // scenario's own final lines.
  const std::string recent =
      "Redirecting stderr to 'C:\\steamcmd\\logs\\stderr.txt' | [  0%] Checking for available updates... | "
      "[----] Downloading update (1 of 40 KB)... | [----] Downloading update (40 of 40 KB)... | "
      "[100%] Download Complete. | [----] Extracting package... | [----] Installing update... | "
      "[----] Cleaning up... | [----] Update complete, launching Steamcmd... | Loading Steam API...OK | "
      "Connecting anonymously to Steam Public...OK | Waiting for client config...OK | Waiting for user info...OK";
  // The tail of SteamCMD's stderr log, quoted after " / log: " in the error.
  const std::string stderr_tail =
      "[2026-01-01 10:00:00] Startup - updater built Jan 1 2026 | [2026-01-01 10:00:01] Checking for update | "
      "[2026-01-01 10:00:02] Verifying installation... | [2026-01-01 10:00:03] Update job failed: disk write | "
      "[2026-01-01 10:00:04] Shutdown";
  struct Case {
    const char* scenario;
    std::string error;
    bool prepared_after;
  };
  // exit8 keeps the preparation markers; missing_config removes both, as prepared_after false
  // expects.
  const Case cases[] = {
      {"exit8",
       "SteamCMD a échoué (code 8) — " + recent +
           " | Update state (0x61) downloading, progress: 12.50 (250000000 / 2000000000) | "
           "Error! App '228980' state is 0x602 after update job. / log: " +
           stderr_tail,
       true},
      {"missing_config",
       "SteamCMD a échoué (code 8) — " + recent +
           " | Error! App '228980' state is 0x202 after update job. | Missing configuration / log: " + stderr_tail,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    // Each case starts from a freshly prepared client, since the previous case may have removed
    // the markers.
    fs::remove_all(steamcmd_folder());
    place_steamcmd();
    env.set("QUORIX_SIM_STEAMCMD_SCENARIO", c.scenario);
    EventLog log;
    auto r = invoke("install_via_steamcmd", request("app", "228980"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(log.install_statuses().back(), "error: " + c.error);
    EXPECT_EQ(fs::exists(steamcmd_folder() / ".initialized"), c.prepared_after);
    EXPECT_EQ(fs::exists(steamcmd_folder() / ".app_info_loaded"), c.prepared_after);
  }
}

TEST_F(SteamCmdInstall, ASteamCmdThatLingersAfterSuccessIsEndedAboutFiveSecondsLater) {
  place_steamcmd();
  env.set("QUORIX_SIM_STEAMCMD_SCENARIO", "linger");
  EventLog log;
  Clock::time_point success_at{};
  // Records when the "Success!" line reached the event sink, the moment the lingering client
  // should have been allowed to exit.
  const auto id = quorix::events::sink().subscribe([&](const std::string& name, const quorix::ordered_json& p) {
    if (name == "steamcmd_log" && p.at("line").get<std::string>().starts_with("Success!")) success_at = Clock::now();
  });
  auto r = invoke("install_via_steamcmd", request("linger", "228980"));
  const auto answered = Clock::now();
  // Unsubscribed right after the call and before any ASSERT, so an early return cannot leave the
  // callback holding a reference to success_at.
  quorix::events::sink().unsubscribe(id);
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_NE(success_at, Clock::time_point{});
  // The install returns no sooner than five seconds after success and within 6.5 seconds.
  EXPECT_GE(answered - success_at, milliseconds(5000));
  EXPECT_LT(answered - success_at, milliseconds(6500));
  EXPECT_EQ(log.install_statuses().back(), "done");
  EXPECT_FALSE(steamcmd_running());
}

TEST_F(SteamCmdInstall, BadRequestsAndAClientThatCannotStartAreRefused) {
  place_steamcmd();
  struct Case {
    const char* name;
    std::string app_id;
    std::string install_dir;
    std::function<void()> setup;
    std::string error_start;
  };
  // Cases run in order; only the last changes the client file, by removing its execute bits, so
  // the earlier cases see a usable client.
  const Case cases[] = {
      {"app id carrying a command", "+quit", "%LOCALAPPDATA%/x", [] {},
       "Identifiant d'application Steam invalide : +quit"},
      {"relative folder", "228980", "+login", [] {}, "Dossier d'installation invalide : +login"},
      {"client not executable", "228980", "%LOCALAPPDATA%/x",
       [this] {
         fs::permissions(steamcmd_folder() / "steamcmd.exe",
                         fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                         fs::perm_options::remove);
       },
       "Impossible de lancer steamcmd.exe : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup();
    auto req = request("bad", c.app_id);
    req["installDir"] = c.install_dir;
    auto r = invoke("install_via_steamcmd", req);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with(c.error_start)) << r.error();
  }
  // No case may reach a run of the client, so the simulator's log holds no run.
  EXPECT_EQ(steamcmd_runs().size(), 0u);
}

// Peak resident memory of one quorixctl run of the install, in KiB.
long peak_kib_of_install(const std::string& scenario, const std::string& request_text) {
  ::setenv("QUORIX_SIM_STEAMCMD_SCENARIO", scenario.c_str(), 1);
  const std::string ctl = (quorix::test::binary_dir() / "quorixctl").string();
  std::vector<char*> argv = {const_cast<char*>(ctl.c_str()), const_cast<char*>("invoke"),
                             const_cast<char*>("install_via_steamcmd"), const_cast<char*>(request_text.c_str()),
                             nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, ctl.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  // wait4 returns the child's own resource use; a failed wait, a signal exit or a nonzero status
  // give -1. ru_maxrss is in KiB on Linux.
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

TEST_F(SteamCmdInstall, AFloodWithoutLineEndsKeepsMemoryFlat) {
  place_steamcmd();
  const std::string req = request("flood", "228980").dump();
  const long usual = peak_kib_of_install("success", req);
  const long flooded = peak_kib_of_install("flood", req);
  ASSERT_GT(usual, 0);
  ASSERT_GT(flooded, 0);
  std::cout << "[ peak memory ] usual run " << usual << " KiB, 100 MB flood " << flooded << " KiB\n";
  // The flooded run may peak at most 8 * 1024 KiB, that is 8 MiB, above the usual run.
  EXPECT_LT(flooded - usual, 8 * 1024) << "the flood grew the launcher's memory";
}

}  // namespace
