/*
 * Checks how tracker roles are stored and handed out. set_tracker_role writes a role under the
 * tracker's settings key and into a remembered-roles file, either live through the running server
 * or by rewriting the file, and only a live change marks a restart. Unreadable settings are
 * refused and left untouched; a malformed remembered file is set aside. The tracker loop gives
 * connected trackers free or remembered roles and streams updates and errors as events. Tests call
 * invalidate_role_map before role_map wherever the files changed beneath it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "event_log.hpp"
#include "invoke.hpp"
#include "steamvr/restart_flag.hpp"
#include "vr/loop.hpp"
#include "vr/roles.hpp"
#include "vr_sim.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::EventLog;
using quorix::test::wait_until;
namespace vr = quorix::vr;

// The role LHR-A gets as a new tracker with nothing remembered: the first free one in the loop's
// order.
constexpr const char* right_hand = "TrackerRole_Handed,TrackedControllerRole_RightHand";

// A connected class-3 device for the scene at the given index.
json roles_tracker(int index, const std::string& serial) {
  return {{"index", index}, {"class", 3}, {"serial", serial}};
}

class VrRoles : public quorix::test::VrSandbox {
 protected:
  // Both helpers parse whole files and throw on malformed text, so a bad file fails the test
  // instead of giving a partial comparison.
  json settings() { return json::parse(read(settings_file())); }
  json remembered() { return json::parse(read(data_folder() / "tracker_roles.json")); }
};

TEST_F(VrRoles, RoleIsWrittenLiveOrByFileAndOnlyTheLiveWriteNeedsARestart) {
  struct Case {
    const char* name;
    bool steamvr_running;
    std::string role;
    bool restart_mark;
  };
  // The cases run in order and share the files: "same role again" repeats the live write just
  // made, and each removal removes the role set by the case before it.
  const Case cases[] = {
      {"live", true, "TrackerRole_Waist", true},          {"same role again", true, "TrackerRole_Waist", false},
      {"by file", false, "TrackerRole_Chest", false},     {"removed by file", false, "", false},
      {"live again", true, "TrackerRole_LeftFoot", true}, {"removed live", true, "", true},
  };
  write(settings_file(),
        R"({"steamvr": {"requireHmd": false}, "trackers": {"/devices/htc/vive_trackerOTHER": "TrackerRole_Camera"}})");
  scene({{"chaperone_calibration", 1}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.steamvr_running)
      start_vrserver();
    else
      stop_vrserver();
    // Cleared for each case so the check below sees only this call's mark.
    quorix::steamvr::clear_restart_needed();
    const auto before = fs::last_write_time(settings_file());
    const auto set = quorix::test::invoke("set_tracker_role", {{"serial", "LHR-1"}, {"role", c.role}});
    ASSERT_TRUE(set) << set.error();
    EXPECT_EQ(quorix::steamvr::restart_needed(), c.restart_mark);
    const json now = settings();
    // A role write leaves the rest of the file as it was, including the steamvr section and the
    // other tracker's entry.
    EXPECT_EQ(now.at("steamvr"), json({{"requireHmd", false}}));
    EXPECT_EQ(now.at("trackers").at("/devices/htc/vive_trackerOTHER"), "TrackerRole_Camera");
    if (c.role.empty()) {
      EXPECT_FALSE(now.at("trackers").contains("/devices/htc/vive_trackerLHR-1"));
      EXPECT_FALSE(remembered().contains("LHR-1"));
    } else {
      // The settings key is the tracker prefix followed by the serial.
      EXPECT_EQ(now.at("trackers").at("/devices/htc/vive_trackerLHR-1"), c.role);
      EXPECT_EQ(remembered().at("LHR-1"), c.role);
    }
    if (std::string(c.name) == "same role again") {
      // An unchanged role does not rewrite the file, and it marks no restart.
      EXPECT_EQ(fs::last_write_time(settings_file()), before);
    }
    if (!c.steamvr_running) {
      const std::string text = read(settings_file());
      // Written by file, the settings are pretty-printed with a 2-space indent and a final
      // newline.
      EXPECT_EQ(text, json::parse(text).dump(2) + "\n");
    }
    EXPECT_EQ(vr::role_map().contains("LHR-1"), !c.role.empty());
  }
}

TEST_F(VrRoles, UnreadableFilesAreNeverReplacedByLess) {
  struct Case {
    const char* name;
    std::string settings;
    std::string error;
  };
  const Case cases[] = {
      {"not JSON", R"({"trackers": {"/devices/htc/vive_trackerA": "TrackerRole_Waist",)",
       "steamvr.vrsettings malformé : "},
      {"not an object", R"(["x"])", "steamvr.vrsettings: racine non objet"},
      {"trackers not an object", R"({"trackers": "x", "steamvr": {}})", "trackers: section invalide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(settings_file(), c.settings);
    // Drops the map cached by the previous case so the malformed file is read afresh; it must then
    // yield no roles.
    vr::invalidate_role_map();
    EXPECT_TRUE(vr::role_map().empty());
    const auto set = vr::set_tracker_role("LHR-9", "TrackerRole_Chest");
    ASSERT_FALSE(set);
    EXPECT_TRUE(set.error().starts_with(c.error)) << set.error();
    // A refused write leaves the file byte for byte as it was.
    EXPECT_EQ(read(settings_file()), c.settings);
  }

  const std::string broken_roles = R"({"LHR-OLD": "TrackerRole_Waist")";
  write(data_folder() / "tracker_roles.json", broken_roles);
  write(settings_file(), "{}");
  // A malformed remembered file reads as empty instead of failing.
  EXPECT_TRUE(vr::remembered_roles().empty());
  ASSERT_TRUE(vr::set_tracker_role("LHR-9", "TrackerRole_Chest"));
  // The remembered file is replaced by just the new entry, and its old text is kept beside it
  // under .malformed.
  EXPECT_EQ(remembered(), json({{"LHR-9", "TrackerRole_Chest"}}));
  EXPECT_EQ(read(data_folder() / "tracker_roles.json.malformed"), broken_roles);
}

TEST_F(VrRoles, LoopGivesNewTrackersFreeOrRememberedRoles) {
  // B remembers Waist, and C remembers LeftFoot, which LHR-HELD already holds in the settings.
  write(data_folder() / "tracker_roles.json", R"({"LHR-B": "TrackerRole_Waist", "LHR-C": "TrackerRole_LeftFoot"})");
  write(settings_file(), R"({"trackers": {"/devices/htc/vive_trackerLHR-HELD": "TrackerRole_LeftFoot"}})");
  json off = roles_tracker(4, "LHR-OFF");
  // A disconnected tracker, which must get no role.
  off["connected"] = false;
  scene({{"chaperone_calibration", 1},
         {"devices",
          {roles_tracker(1, "LHR-A"), roles_tracker(2, "LHR-B"), roles_tracker(3, "LHR-C"),
           roles_tracker(5, "LHR-HELD"), off}}});
  start_vrserver();
  EventLog events;
  vr::start_tracker_loop();
  // The map is re-read on each try; four roles means A, B, C and HELD.
  ASSERT_TRUE(wait_until([&] {
    vr::invalidate_role_map();
    return vr::role_map().size() == 4;
  }));
  const auto roles = vr::role_map();
  EXPECT_EQ(roles.at("LHR-A"), right_hand);
  EXPECT_EQ(roles.at("LHR-B"), "TrackerRole_Waist");
  // Its remembered role is held by another tracker: the next free one in the order.
  EXPECT_EQ(roles.at("LHR-C"), "TrackerRole_Handed,TrackedControllerRole_LeftHand");
  EXPECT_FALSE(roles.contains("LHR-OFF"));
  ASSERT_TRUE(wait_until([&] { return !events.named("trackers_update").empty(); }));
}

TEST_F(VrRoles, LoopStreamsTrackersAndReportsSteamVrDown) {
  scene({{"chaperone_calibration", 1},
         {"devices",
          {roles_tracker(1, "LHR-A"), {{"index", 2}, {"class", 4}, {"serial", "LHB-1"}, {"model", "Valve SR Imp"}}}}});
  write(settings_file(), R"({"trackers": {"/devices/htc/vive_trackerLHR-A": "TrackerRole_Waist"}})");
  start_vrserver();
  EventLog events;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(quorix::test::invoke("start_tracker_stream"));
  ASSERT_TRUE(wait_until([&] { return events.named("trackers_update").size() >= 30; }));
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const auto updates = events.named("trackers_update");
  EXPECT_EQ(updates.back().at(0).at("serial"), "LHR-A");
  // role_key is the short key the stream derives from TrackerRole_Waist.
  EXPECT_EQ(updates.back().at(0).at("role_key"), "waist");
  // The same base stations again are sent only every 2 s.
  const auto lighthouses = events.named("lighthouses_update");
  ASSERT_GE(lighthouses.size(), 1u);
  // With one send at the start and repeats every 2 s, 30 updates that took 3.1 s allow at most 1 +
  // 1 = 2.
  EXPECT_LE(lighthouses.size(), 1u + static_cast<std::size_t>(seconds / 2.0));
  EXPECT_EQ(lighthouses.at(0).at(0).at("serial"), "LHB-1");

  stop_vrserver();
  ASSERT_TRUE(wait_until(
      [&] {
        const auto errors = events.named("trackers_error");
        // After the server stops, at least two errors must arrive, and the last must say SteamVR
        // is not started.
        return errors.size() >= 2 && errors.back() == "SteamVR n'est pas démarré";
      },
      std::chrono::seconds(10)));
  const auto updates_when_down = events.named("trackers_update").size();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // No updates are sent while the server is down.
  EXPECT_EQ(events.named("trackers_update").size(), updates_when_down);
}

TEST_F(VrRoles, ARuntimeThatWillNotStartIsTriedOnceASecondAndReportedOnce) {
  // init_error makes every runtime start fail with 108.
  scene({{"init_error", 108}, {"devices", {roles_tracker(1, "LHR-A")}}});
  start_vrserver();
  EventLog events;
  ASSERT_TRUE(quorix::test::invoke("start_tracker_stream"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const auto errors = events.named("trackers_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].get<std::string>().find("108"), std::string::npos) << errors[0];
  // Started once, then about once a second: not twice per 16 ms cycle.
  std::ifstream log(steamvr_root() / "sim_init.log");
  std::size_t starts = 0;
  // Each line of sim_init.log is one start attempt. At one try a second over 2.5 s (at 0, about 1
  // and about 2 s), that makes 2 to 4.
  for (std::string line; std::getline(log, line);) ++starts;
  EXPECT_GE(starts, 2u);
  EXPECT_LE(starts, 4u);
}

}  // namespace
