/*
 * Drives the in-process VR layer against a simulated server: listing trackers and lighthouses,
 * merging button state from several sources, reporting open failures with the runtime's text,
 * reconnecting after the runtime quits, writing a standing play area, writing input manifests and
 * reading raw diagnostic properties. Each test describes devices and runtime behaviour in a JSON
 * scene and starts the simulated server. It then calls either the vr functions directly or the
 * invoke layer, which returns the same data as JSON records. State left by one case, such as an
 * open connection or a committed play area, carries into the next case unless the test shuts it
 * down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "invoke.hpp"
#include "steamvr/restart_flag.hpp"
#include "vr/chaperone.hpp"
#include "vr/connection.hpp"
#include "vr/devices.hpp"
#include "vr/extra_buttons.hpp"
#include "vr_sim.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::ordered_json;
namespace vr = quorix::vr;

// Builds a scene entry that shares one class and model, and callers then add position, battery,
// buttons or error flags to it.
json tracker(int index, const std::string& serial) {
  return {{"index", index}, {"class", 3}, {"serial", serial}, {"model", "Vive Tracker"}};
}

class VrDevices : public quorix::test::VrSandbox {};

TEST_F(VrDevices, ListsTrackersAndOnlyTrackers) {
  // serial_error makes the simulated serial read fail. The listing still keeps this device and
  // names it by its index, as idx-2.
  json unreadable = tracker(2, "LHR-HIDDEN");
  unreadable["serial_error"] = true;
  json away = tracker(6, "LHR-AWAY");
  away["connected"] = false;
  json placed = tracker(1, "LHR-A");
  placed["position"] = {1.5, 0.25, -2.0};
  placed["yaw"] = 90;
  placed["battery"] = 0.75;
  placed["charging"] = true;
  scene({{"chaperone_calibration", 1},
         {"devices",
          {{{"index", 0}, {"class", 1}, {"serial", "HMD"}},
           placed,
           unreadable,
           {{"index", 3}, {"class", 2}, {"serial", "CTL-T"}, {"programming_target", "htc_vive_tracker_3_0"}},
           {{"index", 4}, {"class", 2}, {"serial", "CTL-K"}, {"programming_target", "knuckles"}},
           {{"index", 5}, {"class", 4}, {"serial", "LHB-1"}, {"model", "Valve SR Imp"}},
           away,
           {{"index", 7}, {"class", 2}, {"serial", "CTL-NONE"}}}}});
  start_vrserver();

  // The expected list leaves out the HMD, the knuckles controller, the lighthouse and the
  // controller that has no programming target. It keeps the class-2 device with the tracker target
  // and the disconnected tracker, ordered by device index.
  auto listed = vr::list_trackers();
  ASSERT_TRUE(listed) << listed.error();
  struct Expected {
    std::uint32_t index;
    std::string serial;
    bool connected;
  };
  const std::vector<Expected> expected = {
      {1, "LHR-A", true}, {2, "idx-2", true}, {3, "CTL-T", true}, {6, "LHR-AWAY", false}};
  ASSERT_EQ(listed->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].serial);
    EXPECT_EQ((*listed)[i].index, expected[i].index);
    EXPECT_EQ((*listed)[i].serial, expected[i].serial);
    EXPECT_EQ((*listed)[i].connected, expected[i].connected);
    // For every listed device here, valid is expected to match connected.
    EXPECT_EQ((*listed)[i].valid, expected[i].connected);
  }

  const auto& a = (*listed)[0];
  EXPECT_FLOAT_EQ(a.x, 1.5f);
  EXPECT_FLOAT_EQ(a.y, 0.25f);
  EXPECT_FLOAT_EQ(a.z, -2.0f);
  // A quarter turn about the vertical axis: the local Z axis points along +X.
  EXPECT_NEAR(a.nx, 1.0f, 1e-6);
  EXPECT_NEAR(a.nz, 0.0f, 1e-6);
  // rx is expected to equal the scene's yaw of 90.
  EXPECT_NEAR(a.rx, 90.0f, 1e-3);
  ASSERT_TRUE(a.battery && a.is_charging);
  EXPECT_FLOAT_EQ(*a.battery, 0.75f);
  EXPECT_TRUE(*a.is_charging);
  // The second tracker has no battery fields in its scene, so both optionals stay empty.
  EXPECT_FALSE((*listed)[1].battery.has_value());
  EXPECT_FALSE((*listed)[1].is_charging.has_value());

  // The JSON record's member order is checked in full, so adding, removing or reordering a field
  // breaks this test.
  const auto record = quorix::test::invoke_ok("list_vr_trackers").at(0);
  std::vector<std::string> members;
  for (const auto& [key, value] : record.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"index",
                                               "serial",
                                               "role",
                                               "role_key",
                                               "connected",
                                               "valid",
                                               "x",
                                               "y",
                                               "z",
                                               "nx",
                                               "ny",
                                               "nz",
                                               "rx",
                                               "ry",
                                               "rz",
                                               "battery",
                                               "is_charging",
                                               "button_pressed",
                                               "trigger",
                                               "grip",
                                               "menu",
                                               "trackpad_pressed",
                                               "trackpad_touched",
                                               "thumb",
                                               "system"}));

  // Only the class-4 device is reported as a lighthouse, and its record has exactly these members
  // in this order.
  const auto lighthouses = quorix::test::invoke_ok("list_lighthouses");
  EXPECT_EQ(lighthouses.dump(),
            R"([{"index":5,"serial":"LHB-1","model":"Valve SR Imp","connected":true,"valid":true}])");
}

TEST_F(VrDevices, ButtonsComeFromStateEventsActionsAndTheExtraTable) {
  json legacy = tracker(1, "LHR-LEGACY");
  legacy["pressed"] = 1ull << 33;  // trigger
  legacy["touched"] = 1ull << 32;  // trackpad
  // This tracker gets its input only from the event list: two events on buttons 2 and 1, then one
  // more on button 1 with a different type. The expected result is grip alone.
  json evented = tracker(2, "LHR-EVENT");
  json acted = tracker(3, "LHR-ACTION");
  // This tracker's input comes from the scene's actions list, and the listing is expected to
  // report thumb and system.
  acted["actions"] = {"thumb", "system"};
  json plain = tracker(4, "LHR-ROLE");
  scene({{"chaperone_calibration", 1},
         {"devices", {legacy, evented, acted, plain}},
         {"events",
          {{{"seq", 1}, {"type", 200}, {"device", 2}, {"button", 2}},
           {{"seq", 2}, {"type", 200}, {"device", 2}, {"button", 1}},
           {{"seq", 3}, {"type", 201}, {"device", 2}, {"button", 1}}}}});
  start_vrserver();
  // The settings give LHR-ROLE the waist role, and the extra-button table then adds grip for that
  // role key. As a result, a tracker with no input of its own still reports grip.
  write(settings_file(), R"({"trackers": {"/devices/htc/vive_trackerLHR-ROLE": "TrackerRole_Waist"}})");
  vr::set_extra_buttons("waist", vr::extra_grip);

  auto listed = vr::list_trackers();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 4u);
  struct Case {
    const char* serial;
    bool trigger, grip, menu, trackpad_pressed, trackpad_touched, thumb, system, any;
  };
  const Case cases[] = {
      {"LHR-LEGACY", true, false, false, false, true, false, false, true},
      {"LHR-EVENT", false, true, false, false, false, false, false, true},
      {"LHR-ACTION", false, false, false, false, false, true, true, true},
      {"LHR-ROLE", false, true, false, false, false, false, false, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto& r = (*listed)[i];
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(r.serial, c.serial);
    EXPECT_EQ(r.trigger, c.trigger);
    EXPECT_EQ(r.grip, c.grip);
    EXPECT_EQ(r.menu, c.menu);
    EXPECT_EQ(r.trackpad_pressed, c.trackpad_pressed);
    EXPECT_EQ(r.trackpad_touched, c.trackpad_touched);
    EXPECT_EQ(r.thumb, c.thumb);
    EXPECT_EQ(r.system, c.system);
    // button_pressed is expected to be true whenever any single button is.
    EXPECT_EQ(r.button_pressed, c.any);
  }
  // role is the settings value as written, and role_key is the short form that the extra-button
  // table is keyed by.
  EXPECT_EQ((*listed)[3].role, "TrackerRole_Waist");
  EXPECT_EQ((*listed)[3].role_key, "waist");
}

TEST_F(VrDevices, OpeningFailsWithTheRuntimeText) {
  struct Case {
    const char* name;
    json scene;
    bool server;
    std::string error;
  };
  // With no server running the message carries code 121. With a server, the scene's init_error
  // code 108 is passed through into the same message.
  const Case cases[] = {
      {"SteamVR not running", json::object(), false, "OpenVR init failed (code 121). SteamVR est-il lancé ?"},
      {"init error", {{"init_error", 108}}, true, "OpenVR init failed (code 108). SteamVR est-il lancé ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a stopped server, so a connection from an earlier case cannot hide the
    // failure.
    stop_vrserver();
    scene(c.scene);
    if (c.server) start_vrserver();
    const auto listed = quorix::test::invoke("list_vr_trackers");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), c.error);
  }
  // A link in the module's place is not followed: it could lead to any library.
  const fs::path module = steamvr_root() / "bin" / "win64" / "libopenvr_api.so";
  // The module is moved out of its place and replaced by a symbolic link to it.
  fs::rename(module, root / "elsewhere.so");
  fs::create_symlink(root / "elsewhere.so", module);
  stop_vrserver();
  scene({{"chaperone_calibration", 1}});
  start_vrserver();
  // The link is recreated after the server starts. The loop's first pass checks with the link in
  // place and then removes it, so the second pass checks with no file at all. Both passes must
  // give the same not-found message.
  fs::remove(module);
  fs::create_symlink(root / "elsewhere.so", module);
  for (const char* name : {"linked module", "no module"}) {
    SCOPED_TRACE(name);
    const auto missing = quorix::test::invoke("list_lighthouses");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "openvr_api.dll introuvable. SteamVR est-il installé ?");
    fs::remove(module);
  }
}

TEST_F(VrDevices, QuitEndsTheConnectionAndALaterStartReconnects) {
  enum class How { quit_event, server_ends };
  for (const How how : {How::quit_event, How::server_ends}) {
    SCOPED_TRACE(how == How::quit_event ? "quit event" : "server ends");
    // With quit set to 0 the server runs normally. Rewriting the scene with quit set to 1 makes
    // the runtime report a quit.
    json s = {{"chaperone_calibration", 1}, {"devices", {tracker(1, "LHR-A")}}, {"quit", 0}};
    scene(s);
    start_vrserver();
    ASSERT_TRUE(vr::list_trackers());
    // The restart flag set here must be cleared once the lost connection is noticed.
    quorix::steamvr::mark_restart_needed();
    if (how == How::quit_event) {
      s["quit"] = 1;
      scene(s);
    } else {
      stop_vrserver();
    }
    const auto after = vr::list_trackers();
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error(), "SteamVR s'est fermé. Reconnexion possible.");
    EXPECT_FALSE(quorix::steamvr::restart_needed());
    bool loaded = true;
    // After the failure, the shared connection must report its module as unloaded.
    vr::with_connection([&](vr::Connection& c) { loaded = c.loaded; });
    EXPECT_FALSE(loaded);

    // Restarting the server and listing again must reconnect without any explicit open call.
    stop_vrserver();
    start_vrserver();
    const auto again = vr::list_trackers();
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->size(), 1u);
    stop_vrserver();
  }
  // shutdown_vr still succeeds after the server has stopped, and returns JSON null.
  EXPECT_EQ(quorix::test::invoke_ok("shutdown_vr"), ordered_json(nullptr));
}

TEST_F(VrDevices, StandingPlayAreaIsWrittenOnlyWhenForcedOrMissing) {
  struct Case {
    const char* name;
    int calibration;
    bool commit_fails;
    bool force;
    int commits_after_open;  // the automatic check when the connection opens
    std::optional<bool> result;
    int commits_after_call;
  };
  // Judging by the expected commits, only the uncalibrated case commits when the connection opens,
  // and a forced setup commits even when calibrated. A refused commit yields an error instead of a
  // result and leaves the count at 0.
  const Case cases[] = {
      {"commit refused", 1, true, true, 0, std::nullopt, 0},
      {"calibrated, not forced", 1, false, false, 0, false, 0},
      {"calibrated, forced", 1, false, true, 0, true, 1},
      {"not calibrated", 2, false, false, 1, false, 1},
  };
  const fs::path committed = steamvr_root() / "sim_chaperone.json";
  // The server keeps running across cases. Each case shuts the connection and rewrites the scene,
  // so the automatic check on open runs afresh.
  start_vrserver();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vr::shutdown_connection();
    // Removing the commit file resets the counter, which reads as 0 while the file is absent.
    fs::remove(committed);
    scene({{"chaperone_calibration", c.calibration}, {"chaperone_commit_fails", c.commit_fails}});
    ASSERT_TRUE(vr::open_connection());
    const auto commits = [&] {
      return fs::exists(committed) ? json::parse(read(committed)).at("commits").get<int>() : 0;
    };
    EXPECT_EQ(commits(), c.commits_after_open);
    const auto result = vr::setup_standing_chaperone(c.force);
    if (c.result) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(*result, *c.result);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), "CommitWorkingCopy a échoué");
    }
    EXPECT_EQ(commits(), c.commits_after_call);
  }
  // The last case left the committed area: a 2 by 2 area, an identity zero pose, and four walls 2
  // high around the square from -1 to 1 on X and Z.
  const json area = json::parse(read(committed));
  EXPECT_EQ(area.at("play_area"), json({2.0, 2.0}));
  EXPECT_EQ(area.at("zero_pose"), json({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}));
  EXPECT_EQ(area.at("walls"), json({{{-1, 0, -1}, {-1, 2, -1}, {-1, 2, 1}, {-1, 0, 1}},
                                    {{-1, 0, 1}, {-1, 2, 1}, {1, 2, 1}, {1, 0, 1}},
                                    {{1, 0, 1}, {1, 2, 1}, {1, 2, -1}, {1, 0, -1}},
                                    {{1, 0, -1}, {1, 2, -1}, {-1, 2, -1}, {-1, 0, -1}}}));
}

TEST_F(VrDevices, ManifestsAreWrittenSortedWithTwoSpaces) {
  scene({{"chaperone_calibration", 1}});
  start_vrserver();
  // Opening the connection writes the application manifest, actions.json and one binding file per
  // default binding, 17 in all.
  ASSERT_TRUE(vr::open_connection());
  const fs::path folder = data_folder() / "vr_input";
  std::vector<fs::path> files = {folder / "quorix.vrmanifest", folder / "actions.json"};
  const json actions = json::parse(read(folder / "actions.json"));
  ASSERT_EQ(actions.at("default_bindings").size(), 17u);
  for (const auto& binding : actions.at("default_bindings"))
    files.push_back(folder / binding.at("binding_url").get<std::string>());
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    const std::string text = read(f);
    // nlohmann's json keeps members sorted by name: its two-space dump is the expected text.
    EXPECT_EQ(text, json::parse(text).dump(2) + "\n");
  }
  const json manifest = json::parse(read(folder / "quorix.vrmanifest"));
  EXPECT_EQ(manifest.at("applications").at(0).at("action_manifest_path"), "actions.json");
  EXPECT_EQ(manifest.at("applications").at(0).at("app_key"), "com.quorix.launcher");
  // The handed binding maps 12 sources across both hands, from the left trigger first to the right
  // system button last.
  const json handed = json::parse(read(folder / "binding_vive_tracker_handed.json"));
  const json& sources = handed.at("bindings").at("/actions/quorix").at("sources");
  ASSERT_EQ(sources.size(), 12u);
  EXPECT_EQ(sources.at(0).at("path"), "/user/hand/left/input/trigger");
  EXPECT_EQ(sources.at(11).at("path"), "/user/hand/right/input/system");
  EXPECT_EQ(sources.at(11).at("inputs").at("click").at("output"), "/actions/quorix/in/system");
  // Role bindings use the vive_tracker_htcx role path, and the third source is the application
  // menu input.
  const json waist = json::parse(read(folder / "binding_vive_tracker_waist.json"));
  EXPECT_EQ(waist.at("bindings").at("/actions/quorix").at("sources").at(2).at("path"),
            "/user/vive_tracker_htcx/role/waist/input/application_menu");
}

TEST_F(VrDevices, DiagnosticsReadRawProperties) {
  json t = tracker(1, "LHR-A");
  t["battery"] = 0.5;
  t["provides_battery"] = true;
  json broken = tracker(2, "LHR-B");
  // property_error makes property reads fail, and the serial then falls back to idx-2 as in the
  // listing test.
  broken["property_error"] = true;
  scene({{"chaperone_calibration", 1}, {"devices", {t, broken}}});
  start_vrserver();
  // Each value field comes with the runtime's error code for that read, and a failed read gives
  // null.
  const auto status = quorix::test::invoke_ok("debug_battery_status");
  // The runtime's own codes: 4 is an unknown property.
  EXPECT_EQ(status.dump(),
            R"([{"device_index":1,"serial":"LHR-A","class":3,"battery_percentage":0.5,"is_charging_value":null,)"
            R"("is_charging_error":4,"provides_battery_status_value":true,"provides_battery_status_error":0},)"
            R"({"device_index":2,"serial":"idx-2","class":3,"battery_percentage":null,"is_charging_value":null,)"
            R"("is_charging_error":4,"provides_battery_status_value":null,"provides_battery_status_error":4}])");
  // Scanning the boolean properties of device 1 returns a map from property number, written as a
  // string, to its value. Here the map has a single entry.
  EXPECT_EQ(quorix::test::invoke_ok("debug_scan_bool_props", {{"deviceIndex", 1}}).dump(), R"({"1026":true})");
  // A negative device index is refused with this message.
  const auto negative = quorix::test::invoke("debug_scan_bool_props", {{"deviceIndex", -1}});
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error(), "deviceIndex hors limites");
}

}  // namespace
