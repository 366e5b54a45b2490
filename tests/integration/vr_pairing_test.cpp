/*
 * Drives tracker pairing through the simulated runtime and checks the exact lines it leaves in the
 * runtime's mailbox. A start with no free dongle fails with a message and leaves pairing off.
 * Otherwise it arms the unpaired dongle, refuses a second session, and stops once and promptly on
 * request. Left alone, it re-arms a fixed number of times and then stops itself. Each test sets
 * the scene and environment, starts the server, invokes the launcher commands and waits on the
 * mailbox.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "invoke.hpp"
#include "vr/devices.hpp"
#include "vr/pairing.hpp"
#include "vr_sim.hpp"

namespace {

using quorix::json;
using quorix::test::wait_until;
namespace vr = quorix::vr;

// These are matched whole against mailbox lines, so field order and spacing must stay exactly as
// the runtime records them.
const std::string discovery = R"(lighthouse_pairing {"type":"discover_dongles","returnAddress":"quorix_pairing"})";
const std::string start_d1 =
    R"(lighthouse_pairing {"type":"start_pairing","returnAddress":"quorix_pairing","serial":"D1","timeoutSeconds":10})";
const std::string stop_d1 =
    R"(lighthouse_pairing {"type":"stop_pairing","returnAddress":"quorix_pairing","serial":"D1"})";

class VrPairing : public quorix::test::VrSandbox {
 protected:
  // Counts whole-line matches, so a message sent twice counts twice.
  std::size_t count(const std::string& line) {
    const auto lines = mailbox_lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }
};

TEST_F(VrPairing, StartFindsAFreeDongleOrSaysWhyNot) {
  struct Case {
    const char* name;
    json dongles;
    std::string error;
  };
  const Case cases[] = {
      {"no dongle", json::array(), "Aucun récepteur (dongle) détecté. Branchez un dongle USB SteamVR et réessayez."},
      {"only paired dongles",
       {{{"serial", "D0"}, {"connectedSerial", "LHR-X"}}, {{"connectedSerial", ""}}},
       "Aucun récepteur libre : un dongle est déjà appairé à un appareil. Branchez un dongle supplémentaire."},
  };
  start_vrserver();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scene is replaced while the server keeps running, so each case sees only its own dongle
    // list.
    scene({{"chaperone_calibration", 1}, {"dongles", c.dongles}});
    const auto started = quorix::test::invoke("start_tracker_pairing");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), c.error);
    EXPECT_FALSE(vr::is_tracker_pairing());
  }
  // Each failed start sent its own discovery.
  EXPECT_EQ(count(discovery), 2u);
}

TEST_F(VrPairing, RunsOnceStopsOnRequestAndThePairedTrackerAppears) {
  // Shortens the pairing thread's second to 100 ms.
  env.set("QUORIX_PAIRING_SECOND_MS", "100");
  scene({{"chaperone_calibration", 1},
         {"dongles", {{{"serial", "D0"}, {"connectedSerial", "LHR-X"}}, {{"serial", "D1"}, {"connectedSerial", ""}}}},
         {"pairable", {{{"index", 7}, {"class", 3}, {"serial", "LHR-NEW"}}}}});
  start_vrserver();
  // D0 already holds LHR-X, so the unpaired D1 is chosen and its serial returned.
  EXPECT_EQ(quorix::test::invoke_ok("start_tracker_pairing"), "D1");
  EXPECT_TRUE(quorix::test::invoke_ok("is_tracker_pairing").get<bool>());
  // A start while pairing runs answers "en cours" without a second discovery, as the single count
  // at the end shows.
  EXPECT_EQ(quorix::test::invoke_ok("start_tracker_pairing"), "en cours");
  ASSERT_TRUE(wait_until([&] { return count(start_d1) >= 1; }));
  const auto listed = vr::list_trackers();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->at(0).serial, "LHR-NEW");

  const auto stopped_at = std::chrono::steady_clock::now();
  quorix::test::invoke_ok("stop_tracker_pairing");
  EXPECT_FALSE(quorix::test::invoke_ok("is_tracker_pairing").get<bool>());
  ASSERT_TRUE(wait_until([&] { return count(stop_d1) == 1; }, std::chrono::seconds(2)));
  // A step of the thread is a tenth of its second.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, std::chrono::milliseconds(1000));
  // A further 300 ms shows that the stop is not repeated and that nothing is re-armed after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(count(stop_d1), 1u);
  EXPECT_EQ(count(discovery), 1u);
}

TEST_F(VrPairing, RearmsTwentyFourTimesThenStopsByItself) {
  // At 20 ms a second, 24 arms of a 10-second timeout come to 24 × 10 × 20 ms = 4.8 s, well inside
  // the 20 s wait below.
  env.set("QUORIX_PAIRING_SECOND_MS", "20");
  scene({{"chaperone_calibration", 1}, {"dongles", {{{"serial", "D1"}, {"connectedSerial", ""}}}}});
  start_vrserver();
  ASSERT_EQ(quorix::test::invoke_ok("start_tracker_pairing"), "D1");
  ASSERT_TRUE(wait_until([] { return !vr::is_tracker_pairing(); }, std::chrono::seconds(20)));
  ASSERT_TRUE(wait_until([&] { return count(stop_d1) == 1; }, std::chrono::seconds(2)));
  EXPECT_EQ(count(start_d1), 24u);
  const auto lines = mailbox_lines();
  EXPECT_EQ(lines.back(), stop_d1);
}

}  // namespace
