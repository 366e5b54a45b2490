/*
 * Checks the tracker rules. role_label and role_key turn a role string into a display label and a
 * key. plan_auto_roles picks roles for connected trackers without one. LighthouseGate and
 * ErrorGate decide, from the time of each call, when a list or a failure is due to be sent again.
 */
#include <gtest/gtest.h>

#include "vr/loop.hpp"
#include "vr/roles.hpp"

namespace {

namespace vr = quorix::vr;
using namespace std::chrono_literals;

// Matching is by prefix: any TrackerRole_Handed… role is a hand, and a LeftHand or RightHand part
// after a comma picks the side. An unknown TrackerRole_ name keeps its suffix as label with an
// empty key, and other text is its own label.
TEST(TrackerRoles, LabelsAndKeys) {
  struct Case {
    std::string role, label, key;
  };
  const Case cases[] = {
      {"", "Aucun", ""},
      {"TrackerRole_Handed", "Main", "handheld_object"},
      {"TrackerRole_Handed,TrackedControllerRole_LeftHand", "Main gauche", "handheld_object"},
      {"TrackerRole_Handed,TrackedControllerRole_RightHand", "Main droite", "handheld_object"},
      {"TrackerRole_Handheld", "Main", "handheld_object"},
      {"TrackerRole_HandedSomething,RightHand", "Main droite", "handheld_object"},
      {"TrackerRole_LeftShoulder", "Épaule gauche", "left_shoulder"},
      {"TrackerRole_RightAnkle", "Cheville droite", "right_ankle"},
      {"TrackerRole_Waist", "Taille", "waist"},
      {"TrackerRole_Camera", "Caméra", "camera"},
      {"TrackerRole_Keyboard", "Clavier", "keyboard"},
      {"TrackerRole_Tail", "Tail", ""},
      {"Something", "Something", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    EXPECT_EQ(vr::role_label(c.role), c.label);
    EXPECT_EQ(vr::role_key(c.role), c.key);
  }
  EXPECT_EQ(vr::available_roles.front().label, std::string("Aucun"));
  EXPECT_EQ(vr::available_roles.back().key, std::string("TrackerRole_Keyboard"));
}

// Builds a tracker record whose role_key is derived from its role, connected unless said
// otherwise.
vr::TrackerRecord tracker(const std::string& serial, const std::string& role, bool connected = true) {
  vr::TrackerRecord r;
  r.serial = serial;
  r.role = role;
  r.role_key = vr::role_key(role);
  r.connected = connected;
  return r;
}

// Plans list (serial, role) pairs only for connected trackers without a known role. A remembered
// role is reused unless another tracker holds it. Otherwise the tracker gets the first free role
// of auto_role_order, right hand then left hand.
TEST(AutoRoles, NewTrackersTakeRememberedOrFirstFreeRoles) {
  using Plan = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    std::vector<vr::TrackerRecord> trackers;
    vr::RoleMap remembered;
    Plan plan;
  };
  const std::string right = "TrackerRole_Handed,TrackedControllerRole_RightHand";
  const std::string left = "TrackerRole_Handed,TrackedControllerRole_LeftHand";
  const Case cases[] = {
      {"first tracker", {tracker("A", "")}, {}, {{"A", right}}},
      {"next free", {tracker("A", right), tracker("B", "")}, {}, {{"B", left}}},
      {"remembered",
       {tracker("A", ""), tracker("B", "")},
       {{"B", "TrackerRole_Chest"}},
       {{"A", right}, {"B", "TrackerRole_Chest"}}},
      {"remembered but held",
       {tracker("A", "TrackerRole_Chest"), tracker("B", "")},
       {{"B", "TrackerRole_Chest"}},
       {{"B", right}}},
      {"disconnected untouched", {tracker("A", "", false)}, {}, {}},
      {"unknown role counts as none", {tracker("A", "TrackerRole_Tail")}, {}, {{"A", right}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vr::plan_auto_roles(c.trackers, c.remembered), c.plan);
  }

  std::vector<vr::TrackerRecord> crowd;
  for (const char* role : vr::auto_role_order) crowd.push_back(tracker(std::string("held-") + role, role));
  crowd.push_back(tracker("late", ""));
  // With every role in auto_role_order held, the late tracker gets nothing and the plan is empty.
  EXPECT_TRUE(vr::plan_auto_roles(crowd, {}).empty());
}

// due is true for the first list, on a change of signature, once 2000 ms have passed since the
// last true, or when time goes back; the serial is not in the signature. The 1999 ms steps return
// false, so the wait still counts from 0 and 2000 ms is due. Moving to an empty list is a change;
// repeating it is not.
TEST(LighthouseGate, SendsChangesAndRepeatsEveryTwoSeconds) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  const std::vector<vr::LighthouseRecord> one = {{.index = 2, .serial = "LHB", .connected = true, .valid = true}};
  auto moved = one;
  moved[0].valid = false;
  auto renamed = one;
  renamed[0].serial = "other";  // not part of the signature
  struct Step {
    const char* name;
    std::vector<vr::LighthouseRecord> list;
    std::chrono::milliseconds at;
    bool due;
  };
  const Step steps[] = {
      {"first list", one, 0ms, true},
      {"same within 2 s", one, 1999ms, false},
      {"only serial changed", renamed, 1999ms, false},
      {"same after 2 s", one, 2000ms, true},
      {"changed", moved, 2100ms, true},
      {"clock went back", moved, 1000ms, true},
      {"empty list", {}, 1001ms, true},
      {"empty again", {}, 1002ms, false},
  };
  vr::LighthouseGate gate;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(gate.due(s.list, t0 + s.at), s.due);
  }
}

TEST(ErrorGate, SendsAFailureOnceUntilItChangesOrSomeSecondsPass) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  struct Step {
    const char* name;
    const char* text;  // null: a success
    std::chrono::milliseconds at;
    bool due;
  };
  const Step steps[] = {
      {"first failure", "init 108", 0ms, true},
      {"same, a cycle later", "init 108", 16ms, false},
      {"same, just under the repeat", "init 108", 4999ms, false},
      {"same after the repeat", "init 108", 5000ms, true},
      {"another text", "SteamVR n'est pas démarré", 5016ms, true},
      {"the first again", "init 108", 5032ms, true},
      {"a success", nullptr, 5048ms, false},
      {"the same failure after a success", "init 108", 5064ms, true},
  };
  // With a 5 s repeat, the same text is due 5000 ms after it was last sent but not at 4999 ms.
  // Only the last text is remembered, so an earlier failure coming back is due at once. clear()
  // after a success makes the next failure due even if it repeats the last one.
  vr::ErrorGate gate(5s);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    if (!s.text) {
      gate.clear();
      continue;
    }
    EXPECT_EQ(gate.due(s.text, t0 + s.at), s.due);
  }
}

}  // namespace
