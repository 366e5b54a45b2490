/*
 * Integration tests that drive the mouse calibration commands through `invoke` against a simulated
 * VR runtime and an Xvfb display, and check both the command results and `calibration.json` on
 * disk. The fixture points `DISPLAY` at Xvfb and clears the process-wide mouse state before and
 * after each test, so each test starts as if after a restart. Several tests rely on that reset
 * happening before a file is written, because the file is read only while no calibration planes
 * are loaded. Loops over case tables call `reset_state` again per case for the same reason.
 */
#include <gtest/gtest.h>

#include <functional>

#include "invoke.hpp"
#include "mouse/state.hpp"
#include "vr_sim.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;
using quorix::test::invoke_ok;

// Returns the error text of a call that must fail. A call that unexpectedly succeeds yields
// "(succeeded)", so it shows up as a string mismatch rather than as a bad `error()` access.
std::string error_of(const std::string& name, const json& args = json::object()) {
  const auto r = invoke(name, args);
  return r ? "(succeeded)" : r.error();
}

// A calibration in the capitalised `Points`/`Normals` form with no `version`: three points 0.5 m
// apart at height 1.5 and z -2, each with a +Z normal.
constexpr const char* legacy = R"({"Points": [{"x": -0.5, "y": 1.5, "z": -2}, {"x": 0, "y": 1.5, "z": -2},
    {"x": 0.5, "y": 1.5, "z": -2}], "Normals": [{"x": 0, "y": 0, "z": 1}, {"x": 0, "y": 0, "z": 1},
    {"x": 0, "y": 0, "z": 1}]})";

class MouseCalibration : public quorix::test::VrSandbox {
 protected:
  // `ASSERT_TRUE` inside `SetUp` stops the test before its body when Xvfb is missing.
  void SetUp() override {
    VrSandbox::SetUp();
    ASSERT_TRUE(xvfb.available()) << "Xvfb is needed for the monitors";
    env.set("DISPLAY", xvfb.display());
    quorix::mouse::reset_state();
  }
  void TearDown() override {
    quorix::mouse::reset_state();
    VrSandbox::TearDown();
  }
  // The single file that the load, save, cycle, preset, nudge and clear commands read or write in
  // these tests.
  fs::path file() const { return data_folder() / "calibration.json"; }
  // A scene entry for a tracker: class 3, serial "T" followed by the index, at the given position.
  json device(int index, const json& position) {
    return {{"index", index}, {"class", 3}, {"serial", "T" + std::to_string(index)}, {"position", position}};
  }

  quorix::test::Xvfb xvfb{"1920x1080x24"};
};

// Three unreadable files: the valid JSON cut at 30 characters, 9 bytes starting with NULs (the
// explicit length keeps them), and valid JSON lacking `monitors`, `forward_axis` and `tip_offset`.
TEST_F(MouseCalibration, ABrokenFileIsReportedAndLeftAsItWas) {
  const std::string whole = R"({"version": 2, "monitors": [], "forward_axis": 2, "tip_offset": [0, 0, 0]})";
  for (const std::string& broken :
       {whole.substr(0, 30), std::string("\x00\x01garbage", 9), std::string(R"({"version": 2})")}) {
    SCOPED_TRACE(broken);
    // Without this reset, the previous case's state would be used and the new file would not be
    // read.
    quorix::mouse::reset_state();
    write(file(), broken);
    EXPECT_TRUE(error_of("load_calibration").starts_with("calibration.json illisible : "));
    // The snapshot still answers (not calibrated), and nothing rewrites the file.
    EXPECT_EQ(invoke_ok("get_mouse_control_state")["calibrated"], false);
    // Commands that would rewrite the file refuse, so the broken content stays byte for byte, as
    // checked below.
    EXPECT_EQ(error_of("cycle_pointer_axis"),
              "calibration.json illisible, laissé tel quel : refaites la calibration ou supprimez-le");
    EXPECT_EQ(error_of("set_pointer_preset", {{"preset", "spray"}}),
              "calibration.json illisible, laissé tel quel : refaites la calibration ou supprimez-le");
    EXPECT_EQ(read(file()), broken);
  }
  // Clearing works even on a broken file and deletes it.
  invoke_ok("clear_calibration");
  EXPECT_FALSE(fs::exists(file()));
}

// Loading returns false when there is no file and true once planes come from the legacy form.
TEST_F(MouseCalibration, LegacyFileLoadsOnceAndIsReadAgainOnlyWithoutPlanes) {
  EXPECT_EQ(invoke_ok("load_calibration"), false);
  write(file(), legacy);
  EXPECT_EQ(invoke_ok("load_calibration"), true);
  const json state = invoke_ok("get_mouse_control_state");
  EXPECT_EQ(state["calibrated"], true);
  // Loading does not switch mouse control on, and the preset is "simple" after loading this file.
  EXPECT_EQ(state["active"], false);
  EXPECT_EQ(state["preset"], "simple");
  // Planes are loaded: a changed file is not read again.
  write(file(), "garbage");
  EXPECT_EQ(invoke_ok("load_calibration"), true);
  // After clearing, the garbage file is gone, so the next load finds nothing and returns false.
  invoke_ok("clear_calibration");
  EXPECT_EQ(invoke_ok("get_mouse_control_state")["calibrated"], false);
  EXPECT_EQ(invoke_ok("load_calibration"), false);
}

// Each command is tried on a fresh state, then after `nudge_tip_offset` has created a state that
// has no planes. A null `without_planes` means the command then succeeds with a null result.
TEST_F(MouseCalibration, CommandsRefuseWithoutStateOrPlanes) {
  struct Case {
    const char* command;
    json args;
    const char* without_state;
    const char* without_planes;
  };
  const Case cases[] = {
      {"set_mouse_control",
       {{"active", true}, {"trackerIndex", 0}},
       "Calibration non chargée",
       "Veuillez calibrer l'écran d'abord"},
      {"toggle_mouse_control", json::object(), "Calibration non chargée", "Veuillez calibrer l'écran d'abord"},
      {"set_mouse_click_input", {{"input", "grip"}}, "Calibration non chargée", nullptr},
      {"save_calibration", json::object(), "Aucune calibration en cours", "Données de calibration manquantes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    quorix::mouse::reset_state();
    EXPECT_EQ(error_of(c.command, c.args), c.without_state);
    invoke_ok("nudge_tip_offset", {{"dx", 0}, {"dy", 0}, {"dz", 0}});  // creates the state, no plane
    if (c.without_planes)
      EXPECT_EQ(error_of(c.command, c.args), c.without_planes);
    else
      EXPECT_EQ(invoke_ok(c.command, c.args), nullptr);
  }
  // An unknown click input is refused with its name echoed as given.
  EXPECT_EQ(error_of("set_mouse_click_input", {{"input", "Trigger"}}), "Entrée de clic inconnue : Trigger");
  EXPECT_EQ(error_of("set_pointer_preset", {{"preset", "laser"}}), "Preset inconnu");
}

// Six cycles from a fresh state step through every axis index modulo 6, starting at 3. This shows
// that the fresh axis is 2, "+Y". The labels map 0..5 to +X, -X, +Y, -Y, +Z, -Z, and each step is
// written to the file at once.
TEST_F(MouseCalibration, PointerSettingsAreSavedWithEachChange) {
  const std::pair<int, const char*> expected[] = {{3, "-Y"}, {4, "+Z"}, {5, "-Z"}, {0, "+X"}, {1, "-X"}, {2, "+Y"}};
  for (const auto& [axis, label] : expected) {
    EXPECT_EQ(invoke_ok("cycle_pointer_axis"), json::array({axis, label}));
    EXPECT_EQ(json::parse(read(file()))["forward_axis"], axis);
  }
  // The "spray" preset sets the tip offset to [0, 0.09, 0.04] and saves it.
  json state = invoke_ok("set_pointer_preset", {{"preset", "spray"}});
  EXPECT_EQ(state["preset"], "spray");
  EXPECT_EQ(json::parse(read(file()))["tip_offset"], json::parse("[0.0, 0.09, 0.04]"));
  // A nudge adds its deltas to the current offset and clears the preset to null.
  state = invoke_ok("nudge_tip_offset", {{"dx", 0.5}, {"dy", 0}, {"dz", 0}});
  EXPECT_EQ(state["preset"], nullptr);
  EXPECT_EQ(state["tip_offset"], json::parse("[0.5, 0.09, 0.04]"));
  // A delta of 1e300 is refused, and the state keeps the last accepted offset.
  EXPECT_EQ(error_of("nudge_tip_offset", {{"dx", 1e300}, {"dy", 0}, {"dz", 0}}), "Décalage de pointe invalide");
  EXPECT_EQ(invoke_ok("get_mouse_control_state")["tip_offset"], json::parse("[0.5, 0.09, 0.04]"));
}

// Before `start_vrserver`, recording fails with the runtime reported as absent.
TEST_F(MouseCalibration, RecordingNeedsSteamVrAndAValidPoseAndStartsOverOnAnotherMonitor) {
  EXPECT_EQ(error_of("record_calibration_point", {{"trackerIndex", 1}, {"step", 0}}),
            "SteamVR n'est plus actif (vrserver.exe introuvable). Reconnexion possible.");
  // Tracker 1 is at (1, 1, 1). Tracker 2 is flagged `valid: false`, so it has no usable pose.
  scene({{"chaperone_calibration", 1},
         {"devices", json::array({device(1, {1, 1, 1}), {{"index", 2}, {"class", 3}, {"valid", false}}})}});
  start_vrserver();
  EXPECT_EQ(error_of("record_calibration_point", {{"trackerIndex", 2}, {"step", 0}}),
            "Le tracker n'a pas de position valide");
  EXPECT_EQ(error_of("record_calibration_point", {{"trackerIndex", 64}, {"step", 0}}), "trackerIndex hors limites");
  EXPECT_EQ(error_of("save_calibration"), "Aucune calibration en cours");
  for (int step : {0, 1, 2})
    invoke_ok("record_calibration_point", {{"trackerIndex", 1}, {"step", step}, {"monitorId", "A"}});
  // The tracker moves to (2, 2, 2). Recording step 1 for monitor B drops A's three points, so only
  // B's step 1 is filled when saving.
  scene({{"chaperone_calibration", 1}, {"devices", json::array({device(1, {2, 2, 2})})}});
  invoke_ok("record_calibration_point", {{"trackerIndex", 1}, {"step", 1}, {"monitorId", "B"}});
  // Step 7 is accepted without error, yet the saved points below stay at three entries with only
  // step 1 set.
  invoke_ok("record_calibration_point", {{"trackerIndex", 1}, {"step", 7}, {"monitorId", "B"}});
  // The state's tracker index follows the tracker used for recording.
  EXPECT_EQ(invoke_ok("get_mouse_control_state")["tracker_index"], 1);
  invoke_ok("save_calibration");
  const json saved = json::parse(read(file()));
  ASSERT_EQ(saved["monitors"].size(), 1u);
  EXPECT_EQ(saved["monitors"][0]["monitor_id"], "B");
  const json zero = {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}};
  EXPECT_EQ(saved["monitors"][0]["points"], json::array({zero, {{"x", 2.0}, {"y", 2.0}, {"z", 2.0}}, zero}));
}

// The file on disk is the state until something has loaded it: a change made first starts
// from it, and every saved monitor stays.
TEST_F(MouseCalibration, AChangeBeforeTheFirstLoadKeepsEverySavedMonitor) {
  // A saved monitor with the same three points and +Z normals as the legacy file, under a given
  // id.
  auto monitor = [](const char* id) {
    const json up = {{"x", 0}, {"y", 0}, {"z", 1}};
    return json{{"monitor_id", id},
                {"points", json::array({{{"x", -0.5}, {"y", 1.5}, {"z", -2}},
                                        {{"x", 0}, {"y", 1.5}, {"z", -2}},
                                        {{"x", 0.5}, {"y", 1.5}, {"z", -2}}})},
                {"normals", json::array({up, up, up})}};
  };
  // A version 2 file holding monitors A and B, with axis 4 and a zero offset, that is written
  // before each case.
  const json saved = {{"version", 2},
                      {"monitors", json::array({monitor("A"), monitor("B")})},
                      {"forward_axis", 4},
                      {"tip_offset", json::array({0, 0, 0})}};
  scene({{"chaperone_calibration", 1}, {"devices", json::array({device(1, {1, 1, 1})})}});
  start_vrserver();
  // Records all three steps for a new monitor C and saves, starting from no loaded state.
  const auto record_and_save = [this] {
    for (int step : {0, 1, 2})
      invoke_ok("record_calibration_point", {{"trackerIndex", 1}, {"step", step}, {"monitorId", "C"}});
    invoke_ok("save_calibration");
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> monitors;
    int axis;
  };
  // Expected results after one change made straight after a reset. Cycling moves axis 4 to 5. The
  // spray preset also sets the axis, to 2. A nudge keeps 4. Recording and saving appends C after A
  // and B.
  const Case cases[] = {
      {"cycle_pointer_axis", [] { invoke_ok("cycle_pointer_axis"); }, {"A", "B"}, 5},
      {"set_pointer_preset",
       [] {
         invoke_ok("set_pointer_preset", {{"preset", "spray"}});
       },
       {"A", "B"},
       2},
      {"nudge_tip_offset",
       [] {
         invoke_ok("nudge_tip_offset", {{"dx", 0.01}, {"dy", 0}, {"dz", 0}});
       },
       {"A", "B"},
       4},
      {"record and save", record_and_save, {"A", "B", "C"}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset first and write second, so the change is the first thing to see the file.
    quorix::mouse::reset_state();
    write(file(), saved.dump());
    c.change();
    const json after = json::parse(read(file()));
    std::vector<std::string> ids;
    for (const auto& m : after["monitors"]) ids.push_back(m["monitor_id"]);
    EXPECT_EQ(ids, c.monitors);
    // Monitor B comes through each change unchanged, entry for entry.
    EXPECT_EQ(after["monitors"][1], saved["monitors"][1]);
    EXPECT_EQ(after["forward_axis"], c.axis);
  }
}

TEST_F(MouseCalibration, WithoutAnyMonitorSavingFailsAndWritesNothing) {
  scene({{"chaperone_calibration", 1}, {"devices", json::array({device(1, {1, 1, 1})})}});
  start_vrserver();
  // With no display there is no monitor to attach the recorded points to.
  env.unset("DISPLAY");
  for (int step : {0, 1, 2}) invoke_ok("record_calibration_point", {{"trackerIndex", 1}, {"step", step}});
  // The save fails, no file is created, and the state is still not calibrated.
  EXPECT_EQ(error_of("save_calibration"), "Aucun moniteur détecté");
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_FALSE(invoke_ok("get_mouse_control_state")["calibrated"].get<bool>());
}

}  // namespace
