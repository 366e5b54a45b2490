#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <thread>

#include "event_log.hpp"
#include "invoke.hpp"
#include "mouse/loop_hooks.hpp"
#include "mouse/state.hpp"
#include "vr/loop.hpp"
#include "vr_sim.hpp"
#include "x_probe.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorix::json;
using quorix::test::invoke_ok;
using quorix::test::wait_until;

constexpr std::uint64_t trigger_bit = 1ull << 33;
constexpr int screen_width = 1920, screen_height = 1080;

// The calibrated wall: targets 0.5 m apart, 2 m in front (towards -Z), 1.5 m high; its
// picture is 2 m x 1.125 m with the top-left corner at (-1, 2.0625, -2).
constexpr double wall_z = -2, wall_left = -1, wall_top = 2.0625, wall_width = 2, wall_height = 1.125;
const double targets[3][3] = {{-0.5, 1.5, wall_z}, {0, 1.5, wall_z}, {0.5, 1.5, wall_z}};

// Where a tracker 1 m from the wall, pointing at it, stands to aim at the centre of a pixel.
json aimed_at(int px, int py) {
  const double x = wall_left + wall_width * (px + 0.5) / screen_width;
  const double y = wall_top - wall_height * (py + 0.5) / screen_height;
  return json::array({x, y, wall_z + 1});
}

json device(int index, const std::string& serial, const json& position, std::uint64_t pressed = 0) {
  return {{"index", index}, {"class", 3}, {"serial", serial}, {"position", position}, {"pressed", pressed}};
}

class MousePointer : public quorix::test::VrSandbox {
 protected:
  void SetUp() override {
    VrSandbox::SetUp();
    ASSERT_TRUE(xvfb.available()) << "Xvfb is needed for the pointer tests";
    env.set("DISPLAY", xvfb.display());
    probe = std::make_unique<quorix::test::XProbe>(xvfb.display());
    quorix::mouse::reset_state();
    quorix::mouse::install_loop_hooks();
  }

  void TearDown() override {
    quorix::vr::reset_tracker_loop();
    quorix::vr::set_mouse_hooks({});
    quorix::mouse::reset_state();
    probe.reset();
    VrSandbox::TearDown();
  }

  // Tracker 0 is another tracker, connected and listed first (unless left out); tracker 1
  // is the pointer.
  void place_pointer(const json& position, std::uint64_t pressed = 0, std::uint64_t other_pressed = 0) {
    json devices = json::array({device(1, "PTR", position, pressed)});
    if (other_tracker) devices.insert(devices.begin(), device(0, "OTHER", {2, 1, 0}, other_pressed));
    scene({{"chaperone_calibration", 1}, {"devices", devices}});
  }

  // Records the three targets with the pointer held flat on each (its Z axis, the normal,
  // faces the room), saves, and aims along -Z from then on.
  void calibrate() {
    for (int step = 0; step < 3; ++step) {
      place_pointer(json::array({targets[step][0], targets[step][1], targets[step][2]}));
      // The simulated runtime reads a replaced scene at its next call.
      invoke_ok("record_calibration_point", {{"trackerIndex", 1}, {"step", step}});
    }
    invoke_ok("save_calibration");
    for (int i = 0; i < 3; ++i) invoke_ok("cycle_pointer_axis");
  }

  quorix::test::Xvfb xvfb{"1920x1080x24"};
  std::unique_ptr<quorix::test::XProbe> probe;
  bool other_tracker = true;
};

TEST_F(MousePointer, ThreeScriptedPosesCalibrateTheWallAndAnAimedPoseMovesTheXPointer) {
  start_vrserver();
  calibrate();
  const json file = json::parse(read(data_folder() / "calibration.json"));
  ASSERT_EQ(file["monitors"].size(), 1u);
  // Xvfb's one monitor is not flagged primary: the calibration names the primary monitor.
  const json monitors = invoke_ok("list_monitors");
  ASSERT_EQ(monitors.size(), 1u);
  ASSERT_EQ(monitors[0]["is_primary"], false);
  EXPECT_EQ(file["monitors"][0]["monitor_id"], "primary");
  for (int step = 0; step < 3; ++step) {
    const json p = file["monitors"][0]["points"][step];
    EXPECT_EQ(json::array({p["x"], p["y"], p["z"]}),
              json::array({targets[step][0], targets[step][1], targets[step][2]}));
    EXPECT_EQ(file["monitors"][0]["normals"][step], json::parse(R"({"x": 0.0, "y": 0.0, "z": 1.0})"));
  }
  EXPECT_EQ(file["forward_axis"], 5);

  quorix::test::EventLog events;
  invoke_ok("set_mouse_control", {{"active", true}, {"trackerIndex", 1}});
  ASSERT_FALSE(events.named("mouse_control_state").empty());
  EXPECT_EQ(events.named("mouse_control_state").back()["active"], true);
  quorix::vr::start_tracker_loop();
  struct Aim {
    int x, y;
  };
  for (const Aim aim : {Aim{1440, 270}, Aim{17, 1061}, Aim{960, 540}, Aim{1900, 3}}) {
    SCOPED_TRACE(std::to_string(aim.x) + "," + std::to_string(aim.y));
    place_pointer(aimed_at(aim.x, aim.y));
    EXPECT_TRUE(wait_until([&] { return probe->pointer_near(aim.x, aim.y); }, 3s))
        << probe->pointer().first << "," << probe->pointer().second;
  }
  // Aimed away from the wall: the pointer stays where it was.
  place_pointer(json::array({5, 1.5, -1}));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(probe->pointer_near(1900, 3));
}

TEST_F(MousePointer, AHeldTriggerOfThePointerTrackerPressesOnceAndReleasesOnce) {
  start_vrserver();
  calibrate();
  invoke_ok("set_mouse_control", {{"active", true}, {"trackerIndex", 1}});
  probe->catch_clicks();
  quorix::vr::start_tracker_loop();
  place_pointer(aimed_at(800, 600));
  ASSERT_TRUE(wait_until([&] { return probe->pointer_near(800, 600); }, 3s));

  // The other tracker, listed first, pressing its trigger clicks nothing.
  place_pointer(aimed_at(800, 600), 0, trigger_bit);
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(probe->clicks(), std::make_pair(0, 0));

  place_pointer(aimed_at(800, 600), trigger_bit);
  ASSERT_TRUE(wait_until([&] { return probe->clicks().first == 1; }, 3s));
  // Held for several cycles, and aimed elsewhere: still one press, and the cursor stays.
  place_pointer(aimed_at(100, 100), trigger_bit);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(probe->clicks(), std::make_pair(1, 0));
  EXPECT_TRUE(probe->pointer_near(800, 600));

  place_pointer(aimed_at(100, 100));
  ASSERT_TRUE(wait_until([&] { return probe->clicks().second == 1; }, 3s));
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(probe->clicks(), std::make_pair(1, 1));
  EXPECT_TRUE(wait_until([&] { return probe->pointer_near(100, 100); }, 3s));
}

TEST_F(MousePointer, ClickInputNoneWhileHeldReleasesAndSteamVrStoppingSwitchesOff) {
  start_vrserver();
  calibrate();
  invoke_ok("set_mouse_control", {{"active", true}, {"trackerIndex", 1}});
  probe->catch_clicks();
  quorix::vr::start_tracker_loop();
  place_pointer(aimed_at(500, 500), trigger_bit);
  ASSERT_TRUE(wait_until([&] { return probe->clicks().first == 1; }, 3s));

  invoke_ok("set_mouse_click_input", {{"input", "none"}});
  ASSERT_TRUE(wait_until([&] { return probe->clicks().second == 1; }, 3s));
  place_pointer(aimed_at(500, 500));
  place_pointer(aimed_at(500, 500), trigger_bit);
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(probe->clicks(), std::make_pair(1, 1));
  EXPECT_EQ(invoke_ok("get_mouse_control_state")["click_input"], "none");

  quorix::test::EventLog events;
  stop_vrserver();
  ASSERT_TRUE(wait_until([&] {
    const auto states = events.named("mouse_control_state");
    return !states.empty() && states.back()["active"] == false;
  }));
  EXPECT_EQ(invoke_ok("get_mouse_control_state")["active"], false);
}

TEST_F(MousePointer, AxisAboveFiveFromAnEditedFileMovesNothingAndTheLoopGoesOn) {
  start_vrserver();
  calibrate();
  json file = json::parse(read(data_folder() / "calibration.json"));
  file["forward_axis"] = 9;
  write(data_folder() / "calibration.json", file.dump(2));
  quorix::mouse::reset_state();  // as after a restart
  EXPECT_EQ(invoke_ok("get_mouse_control_state")["pointer_axis_label"], "?");
  invoke_ok("set_mouse_control", {{"active", true}, {"trackerIndex", 1}});
  quorix::test::EventLog events;
  quorix::vr::start_tracker_loop();
  place_pointer(aimed_at(300, 300));
  ASSERT_TRUE(wait_until([&] { return events.named("trackers_update").size() >= 10; }));
  EXPECT_FALSE(probe->pointer_near(300, 300));
  EXPECT_EQ(invoke_ok("update_mouse_from_tracker"), nullptr);
}

// The desktop launcher itself: mouse control switched on at start-up from a saved
// calibration, and the cursor dot's centre on the pointer.
TEST_F(MousePointer, LauncherStartsThePointerAtStartUpAndTheOverlayFollowsIt) {
  // Start-up activation takes the first connected tracker as the pointer.
  other_tracker = false;
  start_vrserver();
  calibrate();
  write(data_folder() / "mouse_control_on_startup.txt", "1");
  const fs::path ui = root / "ui";
  write(ui / "index.html", "<!doctype html><title>probe</title>");
  env.set("QUORIX_UI_DIR", ui.string());
  place_pointer(aimed_at(1200, 700));
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string exe = (quorix::test::binary_dir() / "quorix-launcher").string();
    ::execl(exe.c_str(), exe.c_str(), nullptr);
    ::_exit(127);
  }
  struct Reap {
    pid_t pid;
    ~Reap() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reap{pid};
  for (const auto& [x, y] : {std::pair{1200, 700}, std::pair{300, 900}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    place_pointer(aimed_at(x, y));
    EXPECT_TRUE(wait_until([&] { return probe->pointer_near(x, y); }, 15s));
    std::optional<std::pair<int, int>> centre;
    EXPECT_TRUE(wait_until(
        [&] {
          centre = probe->centre_of("Quorix cursor");
          return centre && std::abs(centre->first - x) <= 1 && std::abs(centre->second - y) <= 1;
        },
        5s))
        << (centre ? std::to_string(centre->first) + "," + std::to_string(centre->second) : "no overlay shown");
  }
}

}  // namespace
