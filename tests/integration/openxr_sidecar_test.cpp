// The OpenXR sidecar through the system's real OpenXR loader and the simulated runtime laid
// into the SteamVR copy, and its manager in the main process. Waits are counted in seconds
// shortened by QUORIX_OPENXR_SECOND_MS.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "child.hpp"
#include "headless.hpp"
#include "invoke.hpp"
#include "openxr/manager.hpp"
#include "platform/process.hpp"
#include "vr/extra_buttons.hpp"
#include "vr_sim.hpp"

namespace {

namespace fs = std::filesystem;
namespace process = quorix::platform::process;
namespace vr = quorix::vr;
using quorix::json;
using quorix::test::wait_until;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Milliseconds that the sidecar and its manager count as one second, passed through
// QUORIX_OPENXR_SECOND_MS in SetUp; every timing check below is a multiple of it.
constexpr int second_ms = 100;
// The OpenXR path of the waist role, used as the key for held buttons in the simulated scene.
constexpr const char* waist = "/user/vive_tracker_htcx/role/waist";

// A missing or empty stat file means the process is gone. The state letter follows the last ") ",
// because the command name in parentheses may itself contain spaces or parentheses.
bool is_zombie_or_gone(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;
  const auto close = stat.rfind(") ");
  return close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0;
}

// True when some piece of the file, split at `separator`, equals `piece` exactly; a file that
// cannot be opened yields false.
bool file_holds(const fs::path& file, const std::string& piece, char separator) {
  std::ifstream in(file, std::ios::binary);
  for (std::string part; std::getline(in, part, separator);)
    if (part == piece) return true;
  return false;
}

// The living sidecar processes started within this sandbox, read from the process table.
std::vector<pid_t> sidecars(const std::string& scope) {
  std::vector<pid_t> out;
  for (const auto& dir : fs::directory_iterator("/proc")) {
    const auto name = dir.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    // A process counts only when its arguments include --openxr-sidecar and its environment
    // carries this sandbox's task scope, so sidecars of other sandboxes are ignored; zombies are
    // left out, since a killed child stays in the table until reaped.
    if (file_holds(dir.path() / "cmdline", "--openxr-sidecar", '\0') &&
        file_holds(dir.path() / "environ", "QUORIX_SIM_TASK_SCOPE=" + scope, '\0') && !is_zombie_or_gone(pid))
      out.push_back(pid);
  }
  return out;
}

// A tracker that SteamVR knows with the waist role.
json waist_tracker_scene(const json& openxr) {
  // SetUp's settings give this device's serial, LHR-W, the waist role; `openxr` carries the
  // simulated runtime's options for the test.
  return {{"devices", {{{"index", 1}, {"class", 3}, {"serial", "LHR-W"}, {"model", "Vive Tracker"}}}},
          {"openxr", openxr}};
}

class OpenXrSidecar : public quorix::test::VrSandbox {
 protected:
  void SetUp() override {
    VrSandbox::SetUp();
    env.set("QUORIX_OPENXR_SECOND_MS", std::to_string(second_ms));
    // Maps the tracker's device path, built from the serial in waist_tracker_scene, to the waist
    // role.
    write(settings_file(), R"({"trackers": {"/devices/htc/vive_trackerLHR-W": "TrackerRole_Waist"}})");
  }

  fs::path headless_program() const { return quorix::test::binary_dir() / "quorix-headless"; }

  // The sidecar alone, its output and diagnostics captured.
  process::Child start_sidecar() {
    process::ChildOptions options;
    options.error_stream = process::ErrorStream::capture;
    auto child = process::Child::start(headless_program().string(), {"--openxr-sidecar"}, options);
    // Throwing fails the test at once instead of handing back a child that never started.
    if (!child) throw std::runtime_error(child.error());
    return std::move(*child);
  }

  // Reads the sidecar's output until `done` holds for what was read, for at most `limit`.
  struct Transcript {
    // Each line carries the time it was split off, which the gap and delay checks compare.
    std::vector<std::pair<std::string, Clock::time_point>> lines;
    std::string errors;
    std::size_t count(const std::string& line) const {
      return static_cast<std::size_t>(std::ranges::count_if(lines, [&](const auto& l) { return l.first == line; }));
    }
  };
  // Polls in 50 ms reads, adds stderr to errors and splits stdout at newlines. `done` is checked
  // before each read, and the transcript keeps growing across calls, so a later call waits for a
  // higher count. A piece with no newline yet stays in the local pending buffer and is not
  // recorded when the call returns.
  void read_until(process::Child& child, Transcript& t, const std::function<bool(const Transcript&)>& done,
                  milliseconds limit = milliseconds(8000)) {
    const auto deadline = Clock::now() + limit;
    std::string pending;
    while (!done(t) && Clock::now() < deadline) {
      const auto got = child.read(milliseconds(50));
      t.errors += got.err;
      pending += got.out;
      for (auto feed = pending.find('\n'); feed != std::string::npos; feed = pending.find('\n')) {
        t.lines.emplace_back(pending.substr(0, feed), Clock::now());
        pending.erase(0, feed + 1);
      }
    }
  }

  // Counts non-overlapping matches, resuming after each match.
  static std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
  }
};

TEST_F(OpenXrSidecar, EachFailedAttemptIsReportedResetAndRetriedAfterTwoSeconds) {
  struct Case {
    const char* name;
    json withhold;
    bool without_loader;
    std::string diagnostic;
  };
  // The loader inside the SteamVR copy; removing it makes the third case, whose diagnostic names
  // this path.
  const fs::path loader = steamvr_root() / "bin" / "win64" / "libopenxr_loader.so.1";
  const Case cases[] = {
      {"headless withheld", {"XR_MND_headless"}, false, "extensions htcx/headless absentes"},
      {"tracker extension withheld", {"XR_HTCX_vive_tracker_interaction"}, false, "extensions htcx/headless absentes"},
      {"no loader in the SteamVR copy", json::array(), true, "openxr_loader introuvable: " + loader.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reinstalled for each case, so a loader removed by an earlier case is back.
    quorix::test::install_sim_steamvr(localappdata());
    if (c.without_loader) fs::remove(loader);
    scene(waist_tracker_scene({{"withhold", c.withhold}, {"buttons", {{waist, {"trigger"}}}}}));
    auto child = start_sidecar();
    Transcript t;
    read_until(child, t, [](const Transcript& r) { return r.count("OXR-RESET") >= 3; });
    ASSERT_GE(t.count("OXR-RESET"), 3u) << t.errors;
    // Without a session the sidecar writes nothing but resets.
    EXPECT_EQ(t.lines.size(), t.count("OXR-RESET")) << "no button state without a session";
    // At least two failed attempts, each printing its diagnostic line.
    EXPECT_GE(occurrences(t.errors, "[openxr-sidecar] " + c.diagnostic + "\n"), 2u) << t.errors;
    EXPECT_EQ(occurrences(t.errors, "prêt"), 0u) << t.errors;
    for (std::size_t i = 1; i < t.lines.size(); ++i) {
      const auto gap = std::chrono::duration_cast<milliseconds>(t.lines[i].second - t.lines[i - 1].second);
      // With second_ms at 100, each gap between resets must lie between 180 ms (two seconds less
      // 20 ms slack) and 1700 ms.
      EXPECT_GE(gap.count(), 2 * second_ms - 20);
      EXPECT_LT(gap.count(), 2 * second_ms + 1500);
    }
    child.close_input();
    // Closing the sidecar's input must end it with status 0.
    EXPECT_EQ(child.wait(milliseconds(3000)), 0) << "the sidecar ends with its input";
  }
}

TEST_F(OpenXrSidecar, ReportsChangedButtonsPerRoleAndFallsBackWithoutSystem) {
  struct Case {
    bool refuse_system;
    std::string ready;
    std::string pressed;
  };
  const Case cases[] = {
      {false, "[openxr-sidecar] prêt, 17 rôles câblés (system=true)\n", "OXR waist 1 0 0 1"},
      {true, "[openxr-sidecar] prêt, 17 rôles câblés (system=false)\n", "OXR waist 1 0 0 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ready);
    // The chest role holds grip and menu, while the waist holds nothing.
    const json chest_held = {"/user/vive_tracker_htcx/role/chest", {"grip", "menu"}};
    scene(waist_tracker_scene(
        {{"refuse_system", c.refuse_system}, {"buttons", {{waist, json::array()}, {chest_held[0], chest_held[1]}}}}));
    auto child = start_sidecar();
    Transcript t;
    read_until(child, t, [](const Transcript& r) { return !r.lines.empty(); });
    ASSERT_EQ(t.lines.size(), 1u) << t.errors;
    // Fields are trigger, grip, menu and system, as the three expected lines show; the waist is
    // all up and so is not written.
    EXPECT_EQ(t.lines[0].first, "OXR chest 0 1 1 0") << "an unchanged role (all up) is not written";
    EXPECT_EQ(occurrences(t.errors, c.ready), 1u) << t.errors;

    // Only the waist changes, to trigger and system; without the system input, its last field
    // stays 0.
    scene(waist_tracker_scene({{"refuse_system", c.refuse_system},
                               {"buttons", {{waist, {"trigger", "system"}}, {chest_held[0], chest_held[1]}}}}));
    read_until(child, t, [](const Transcript& r) { return r.lines.size() >= 2; });
    ASSERT_EQ(t.lines.size(), 2u) << t.errors;
    EXPECT_EQ(t.lines[1].first, c.pressed);
  }
}

TEST_F(OpenXrSidecar, ALostSessionResetsTheButtonsAndReconnects) {
  scene(waist_tracker_scene({{"buttons", {{waist, {"menu"}}}}}));
  auto child = start_sidecar();
  Transcript t;
  read_until(child, t, [](const Transcript& r) { return !r.lines.empty(); });
  ASSERT_EQ(t.lines.size(), 1u) << t.errors;
  EXPECT_EQ(t.lines[0].first, "OXR waist 0 0 1 0");

  scene(waist_tracker_scene({{"session_loss", 1}, {"buttons", {{waist, {"menu"}}}}}));
  // The session is lost from here; the reconnect is timed against this moment.
  const auto lost = Clock::now();
  read_until(child, t, [](const Transcript& r) { return r.lines.size() >= 3; });
  ASSERT_EQ(t.lines.size(), 3u) << t.errors;
  EXPECT_EQ(t.lines[1].first, "OXR-RESET");
  EXPECT_EQ(t.lines[2].first, "OXR waist 0 0 1 0") << "a new session reports the held button again";
  // The reconnect waits two seconds, 200 ms here.
  EXPECT_GE(std::chrono::duration_cast<milliseconds>(t.lines[2].second - lost).count(), 2 * second_ms)
      << "the new attempt waits its two seconds";
  // The prêt line appears once per session, and the lost session printed no diagnostic.
  EXPECT_EQ(occurrences(t.errors, "[openxr-sidecar] prêt"), 2u) << "a lost session is no error: " << t.errors;
}

class OpenXrManager : public OpenXrSidecar {};

TEST_F(OpenXrManager, ATriggerPressReachesTheTrackerListingWithin100Ms) {
  scene(waist_tracker_scene({{"buttons", {{waist, {"grip"}}}}}));
  start_vrserver();
  // The manager starts the headless program as its sidecar and feeds what it reads into the
  // extra-button table.
  quorix::openxr::SidecarManager manager({.program = headless_program()});
  manager.service().start();
  // A held grip in the table shows the sidecar is running and its first line was applied.
  ASSERT_TRUE(wait_until([] { return vr::extra_buttons("waist") == vr::extra_grip; }));

  const auto trigger_of = [] {
    const auto listed = quorix::test::invoke_ok("list_vr_trackers");
    return listed.size() == 1 && listed[0].at("trigger").get<bool>();
  };
  EXPECT_FALSE(trigger_of());
  scene(waist_tracker_scene({{"buttons", {{waist, {"trigger", "grip"}}}}}));
  const auto changed = Clock::now();
  while (!trigger_of() && Clock::now() - changed < milliseconds(2000)) std::this_thread::sleep_for(milliseconds(2));
  const auto delay = std::chrono::duration_cast<milliseconds>(Clock::now() - changed);
  EXPECT_TRUE(trigger_of());
  EXPECT_LE(delay.count(), 100);
}

TEST_F(OpenXrManager, AKilledSidecarClearsTheTableAndANewOneStartsThreeSecondsLater) {
  scene(waist_tracker_scene({{"buttons", {{waist, {"trigger"}}}}}));
  quorix::openxr::SidecarManager manager({.program = headless_program()});
  const auto started = Clock::now();
  manager.service().start();
  ASSERT_TRUE(wait_until([] { return vr::extra_buttons("waist") == vr::extra_trigger; }));
  const auto first = sidecars(scope);
  ASSERT_EQ(first.size(), 1u);
  // The manager waits two seconds, 200 ms here, before the first start.
  EXPECT_GE(std::chrono::duration_cast<milliseconds>(Clock::now() - started).count(), 2 * second_ms)
      << "the manager waits before the first start";

  ::kill(first[0], SIGKILL);
  const auto killed = Clock::now();
  // Once the sidecar dies, the waist entry must be cleared rather than keep its last buttons.
  ASSERT_TRUE(wait_until([] { return !vr::extra_buttons("waist"); }, milliseconds(2000)));
  // A living sidecar with a different pid is the replacement.
  ASSERT_TRUE(wait_until([&] { return sidecars(scope).size() == 1 && sidecars(scope)[0] != first[0]; }));
  const auto restarted = std::chrono::duration_cast<milliseconds>(Clock::now() - killed);
  // The restart comes no sooner than three seconds (300 ms) after the kill and within 2.3 s.
  EXPECT_GE(restarted.count(), 3 * second_ms);
  EXPECT_LT(restarted.count(), 3 * second_ms + 2000);
  EXPECT_TRUE(wait_until([] { return vr::extra_buttons("waist") == vr::extra_trigger; }));
}

TEST_F(OpenXrManager, LinesAreAppliedOnlyWhenWholeAcrossReads) {
  // Shortens the wait before the first start of the shell child to 20 ms.
  env.set("QUORIX_OPENXR_SECOND_MS", "20");
  // The first piece alone would be a valid line; whole, it has six fields and is refused.
  quorix::openxr::SidecarManager manager(
      {.program = "/bin/sh",
       .args = {"-c",
                "printf 'OXR waist 1 0 0 0'; sleep 0.3; printf ' 1\\nOXR waist 0 1'; sleep 0.3; "
                "printf ' 0 0\\n'; exec cat >/dev/null"}});
  // The first line arrives as "OXR waist 1 0 0 0", then gains " 1" and is refused whole, so
  // trigger must never appear; the second arrives in two pieces and whole reads "OXR waist 0 1 0
  // 0", grip alone. exec cat keeps the child alive reading its input.
  manager.service().start();
  bool trigger_seen = false;
  const bool grip = wait_until([&] {
    const auto bits = vr::extra_buttons("waist");
    // Remembers any trigger seen between polls, so a briefly applied first piece is still caught.
    trigger_seen = trigger_seen || (bits && (*bits & vr::extra_trigger));
    return bits == vr::extra_grip;
  });
  EXPECT_TRUE(grip);
  EXPECT_FALSE(trigger_seen);
}

TEST_F(OpenXrManager, TheFirstListingStartsOneSidecarThatEndsWithTheMainProcess) {
  scene(waist_tracker_scene({{"buttons", {{waist, {"trigger"}}}}}));
  start_vrserver();
  auto host = std::make_unique<quorix::test::HeadlessHost>(std::vector<std::string>{});
  // Four seconds, 400 ms here, with no listing yet and no sidecar.
  std::this_thread::sleep_for(milliseconds(4 * second_ms));
  EXPECT_TRUE(sidecars(scope).empty()) << "nothing starts before a tracker listing";

  // Calls list_vr_trackers through the host's HTTP interface with its authentication header.
  const auto list = [&] {
    return quorix::test::http(host->port, "POST", "/api/invoke/list_vr_trackers",
                              host->auth() + "Content-Type: application/json\r\n", "{}");
  };
  ASSERT_EQ(list().status, 200);
  // The first listing starts exactly one sidecar.
  ASSERT_TRUE(wait_until([&] { return sidecars(scope).size() == 1; }));
  ASSERT_TRUE(wait_until([&] {
    const auto listed = json::parse(list().body, nullptr, false);
    // A tolerant parse, so a body that is not JSON just keeps the wait going.
    return listed.is_array() && listed.size() == 1 && listed[0].value("trigger", false);
  }));
  ASSERT_EQ(list().status, 200);
  // Three more seconds, 300 ms here, leave time for any second sidecar to appear.
  std::this_thread::sleep_for(milliseconds(3 * second_ms));
  const auto running = sidecars(scope);
  ASSERT_EQ(running.size(), 1u) << "later listings start no second one";

  ::kill(host->process.pid(), SIGKILL);
  host.reset();
  EXPECT_TRUE(wait_until([&] { return is_zombie_or_gone(running[0]); }, milliseconds(3000)))
      << "the sidecar outlived the main process";
}

}  // namespace
