/*
 * Runs the quorixctl binary against a simulated VR server and checks what it prints: tracker
 * listings as JSON on stdout, a followed stream whose events arrive on stderr, clean exits while
 * the tracker loop is busy, and the legacy-only switch. The VrCommandLine fixture adds one process
 * helper to the sandbox. Each test writes a scene and starts the simulated server before it
 * invokes the program.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <thread>

#include "base/text.hpp"
#include "headless.hpp"
#include "platform/process.hpp"
#include "vr_sim.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
namespace process = quorix::platform::process;

class VrCommandLine : public quorix::test::VrSandbox {
 protected:
  // Runs quorixctl from the test binary folder with a 30-second limit, passing extra_env as the
  // process environment option. A failure to launch or wait becomes an exception, which ends the
  // test. A non-zero exit code is returned for the caller to check.
  process::Output quorixctl(const std::vector<std::string>& args,
                            std::vector<std::pair<std::string, std::string>> extra_env = {}) {
    process::Options options;
    options.timeout = std::chrono::seconds(30);
    options.env = std::move(extra_env);
    auto out = process::run((quorix::test::binary_dir() / "quorixctl").string(), args, options);
    if (!out) throw std::runtime_error(out.error());
    return *out;
  }
};

TEST_F(VrCommandLine, ListsTrackersAndStreamsThem) {
  // The second tracker carries a pressed mask, and the listing below expects its record to report
  // trigger.
  json pressed = {{"index", 2}, {"class", 3}, {"serial", "LHR-B"}, {"pressed", 1ull << 33}};
  scene({{"chaperone_calibration", 1},
         {"devices", {{{"index", 1}, {"class", 3}, {"serial", "LHR-A"}, {"orbit", {{"radius", 0.5}}}}, pressed}}});
  start_vrserver();

  // stdout holds a JSON array with one record per tracker, in the order checked below.
  const auto listed = quorixctl({"invoke", "list_vr_trackers"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  const json records = json::parse(listed.out);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records.at(0).at("serial"), "LHR-A");
  EXPECT_EQ(records.at(1).at("trigger"), true);

  // With --events and --follow, the command's own result (null) goes to stdout and the events go
  // to stderr. The run ends by itself, so the test reads a finished process.
  const auto streamed = quorixctl({"--events", "--follow", "2", "invoke", "start_tracker_stream"});
  ASSERT_EQ(streamed.exit_code, 0) << streamed.err;
  EXPECT_EQ(streamed.out, "null\n");
  std::vector<double> xs;
  for (const auto line : quorix::text::split_lines(streamed.err)) {
    // Parsing without exceptions turns any non-JSON stderr line into a discarded value that the
    // check skips, so log lines mixed in with events do no harm.
    const json event = json::parse(line, nullptr, false);
    if (!event.is_object() || event.value("event", "") != "trackers_update") continue;
    xs.push_back(event.at("payload").at(0).at("x").get<double>());
  }
  // About 60 a second once the connection is open (writing its manifests takes a moment), and
  // the orbiting tracker moves between them.
  EXPECT_GE(xs.size(), 10u);
  // Keeps front() and back() below from running on an empty vector when the count check above
  // failed without stopping the test.
  ASSERT_FALSE(xs.empty());
  EXPECT_NE(xs.front(), xs.back());
}

// The tracker loop runs, and gives a new tracker a role, while each program ends: nothing it
// uses may be destroyed or unloaded under it.
TEST_F(VrCommandLine, ProgramsEndCleanlyWhileTheTrackerLoopRuns) {
  scene({{"chaperone_calibration", 1},
         {"devices",
          {{{"index", 1}, {"class", 3}, {"serial", "LHR-NEW"}, {"orbit", {{"radius", 0.5}}}},
           {{"index", 2}, {"class", 3}, {"serial", "LHR-TWO"}}}}});
  start_vrserver();
  // Three runs in a row, each of which must exit 0 after it has seen at least one update.
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const auto streamed = quorixctl({"--events", "--follow", "1", "invoke", "start_tracker_stream"});
    EXPECT_EQ(streamed.exit_code, 0) << streamed.err;
    EXPECT_NE(streamed.err.find("trackers_update"), std::string::npos);
  }

  // The same stream is then started in a headless host over HTTP and stopped a second later while
  // the loop still runs. The wait status must show a normal exit with code 0.
  quorix::test::HeadlessHost host({});
  const auto started = quorix::test::http(host.port, "POST", "/api/invoke/start_tracker_stream",
                                          host.auth() + "Content-Type: application/json\r\n", "{}");
  ASSERT_EQ(started.status, 200) << started.body;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const int status = host.process.terminate(10);
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(VrCommandLine, LegacyOnlyWritesNoActionManifestAndKeepsControllerButtons) {
  scene({{"chaperone_calibration", 1},
         {"devices", {{{"index", 1}, {"class", 3}, {"serial", "LHR-A"}, {"pressed", 1ull << 2}}}}});
  start_vrserver();
  const fs::path folder = data_folder() / "vr_input";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    bool actions;
  };
  // The environment switch is the only difference between the two runs. Without it, actions.json
  // and the manifest's action path must be present. With it, both must be absent and a notice must
  // appear on stderr.
  const Case cases[] = {{"legacy only", {{"QUORIX_LEGACY_ONLY", "1"}}, false}, {"with actions", {}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the folder first means the existence checks see only files written by this run.
    fs::remove_all(folder);
    const auto listed = quorixctl({"invoke", "list_vr_trackers"}, c.env);
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    const json record = json::parse(listed.out).at(0);
    EXPECT_EQ(record.at("grip"), true);
    EXPECT_EQ(record.at("thumb"), false);
    EXPECT_EQ(fs::exists(folder / "actions.json"), c.actions);
    const json manifest = json::parse(read(folder / "quorix.vrmanifest"));
    EXPECT_EQ(manifest.at("applications").at(0).contains("action_manifest_path"), c.actions);
    EXPECT_EQ(listed.err.find("MODE LEGACY_ONLY actif") != std::string::npos, !c.actions);
  }
}

}  // namespace
