/*
 * Tests PendingEvents, a queue of events held as ready-to-send texts. add records a name, a JSON
 * payload and the text. take empties the queue in order, and take_due does so only when the
 * progress throttle allows at a given time. A download_progress event that carries an id is
 * merged, so only the newest report per id remains, at the place where that newest one arrived.
 * Other events are kept as they come, and bytes counts the texts still waiting.
 */
#include "shell/common/pending_events.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quorix::shell {
namespace {

struct Event {
  std::string name;
  std::string id;
  int value;
};

// The text of each event is "name:id:value", enough to see what was kept and in which order.
std::vector<std::string> pass_through(const std::vector<Event>& events) {
  PendingEvents pending;
  for (const auto& e : events) {
    ordered_json payload;
    if (!e.id.empty()) payload["id"] = e.id;
    payload["value"] = e.value;
    pending.add(e.name, payload, e.name + ":" + e.id + ":" + std::to_string(e.value));
  }
  return pending.take();
}

TEST(PendingEvents, KeepsTheNewestProgressOfEachDownloadAndEveryOtherEventInOrder) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::vector<std::string> delivered;
  };
  // For a1, b1, a2 the result is b1 then a2: a's first report is dropped and its newest sits after
  // b's. For progress 50, a status, then progress 100, the 50 is dropped and the 100 stays after
  // the status.
  const std::vector<Case> cases = {
      {"a burst of one download's progress leaves its last report",
       {{"download_progress", "a", 1}, {"download_progress", "a", 2}, {"download_progress", "a", 3}},
       {"download_progress:a:3"}},
      {"two downloads keep one report each, at the place of the newest",
       {{"download_progress", "a", 1}, {"download_progress", "b", 1}, {"download_progress", "a", 2}},
       {"download_progress:b:1", "download_progress:a:2"}},
      {"a report never moves before a status that came ahead of it",
       {{"download_progress", "a", 50}, {"install_event", "a", 0}, {"download_progress", "a", 100}},
       {"install_event:a:0", "download_progress:a:100"}},
      {"other events are never merged, even with the same id",
       {{"install_event", "a", 1}, {"install_event", "a", 2}, {"trackers_update", "", 1}, {"trackers_update", "", 2}},
       {"install_event:a:1", "install_event:a:2", "trackers_update::1", "trackers_update::2"}},
      {"a progress report without an id is kept as it is",
       {{"download_progress", "", 1}, {"download_progress", "", 2}},
       {"download_progress::1", "download_progress::2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pass_through(c.events), c.delivered) << c.what;
}

TEST(PendingEvents, CountsOnlyTheBytesStillWaitingAndStartsAfreshAfterTake) {
  PendingEvents pending;
  ordered_json progress = {{"id", "a"}};
  pending.add("download_progress", progress, std::string(100, 'x'));
  pending.add("download_progress", progress, std::string(40, 'y'));
  // The 100-byte report was replaced, so only the 40 bytes of the newer one count.
  EXPECT_EQ(pending.bytes(), 40u);
  EXPECT_FALSE(pending.empty());
  EXPECT_EQ(pending.take(), std::vector<std::string>{std::string(40, 'y')});
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(pending.bytes(), 0u);
  // After a take the download's earlier report is gone: the next one is simply added.
  pending.add("download_progress", progress, "z");
  EXPECT_EQ(pending.take(), std::vector<std::string>{"z"});
}

// Each step adds events at a time in milliseconds, then takes what is due then.
struct Step {
  // Milliseconds after the timeline's start; take_due is called at that time.
  int at_ms;
  std::vector<Event> events;
  std::vector<std::string> delivered;
};

TEST(PendingEvents, ProgressGoesAtMostOncePerIntervalWithoutPassingOtherEvents) {
  // In the first timeline, the report at 0 goes at once and those at 16 and 32 are held; by 50
  // only value 3 goes, so the interval ends after 32 ms and by 50 ms. A held report leaves with
  // any later event, ahead of it. An event added before a new report goes at once while that
  // report waits.
  const std::vector<std::pair<const char*, std::vector<Step>>> timelines = {
      {"the first report goes at once, the next waits for the interval, then the newest goes",
       {{0, {{"download_progress", "a", 1}}, {"download_progress:a:1"}},
        {16, {{"download_progress", "a", 2}}, {}},
        {32, {{"download_progress", "a", 3}}, {}},
        {50, {}, {"download_progress:a:3"}}}},
      {"an event after a held report takes the report along, in order",
       {{0, {{"download_progress", "a", 1}}, {"download_progress:a:1"}},
        {16,
         {{"download_progress", "a", 100}, {"install_event", "a", 0}},
         {"download_progress:a:100", "install_event:a:0"}}}},
      {"other events go every time; only the trailing progress waits",
       {{0, {{"download_progress", "a", 1}}, {"download_progress:a:1"}},
        {16, {{"install_event", "b", 0}, {"download_progress", "a", 2}}, {"install_event:b:0"}},
        {32, {{"trackers_update", "", 1}}, {"download_progress:a:2", "trackers_update::1"}}}},
      {"held reports of two downloads go together",
       {{0, {{"download_progress", "a", 1}}, {"download_progress:a:1"}},
        {10, {{"download_progress", "b", 1}, {"download_progress", "a", 2}}, {}},
        {60, {}, {"download_progress:b:1", "download_progress:a:2"}}}},
  };
  for (const auto& [what, steps] : timelines) {
    PendingEvents pending;
    // An hour past the clock's zero; every now is derived from this point, not read from the
    // clock.
    const auto start = PendingEvents::Clock::time_point{} + std::chrono::hours(1);
    for (const auto& step : steps) {
      for (const auto& e : step.events) {
        ordered_json payload;
        // Unlike pass_through, every payload here gets an id, even an empty one.
        payload["id"] = e.id;
        pending.add(e.name, payload, e.name + ":" + e.id + ":" + std::to_string(e.value));
      }
      const auto now = start + std::chrono::milliseconds(step.at_ms);
      EXPECT_EQ(pending.take_due(now), step.delivered) << what << ", at " << step.at_ms << " ms";
      // Whatever was held says when it is due, and only then.
      EXPECT_EQ(pending.held_until().has_value(), !pending.empty()) << what << ", at " << step.at_ms << " ms";
    }
    EXPECT_TRUE(pending.empty()) << what << ": nothing may be left behind at the end";
  }
}

}  // namespace
}  // namespace quorix::shell
