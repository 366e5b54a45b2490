#include "shell/common/pending_events.hpp"

#include <gtest/gtest.h>

#include <string>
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

struct Case {
  const char* what;
  std::vector<Event> events;
  std::vector<std::string> delivered;
};

TEST(PendingEvents, KeepsTheNewestProgressOfEachDownloadAndEveryOtherEventInOrder) {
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
  EXPECT_EQ(pending.bytes(), 40u);
  EXPECT_FALSE(pending.empty());
  EXPECT_EQ(pending.take(), std::vector<std::string>{std::string(40, 'y')});
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(pending.bytes(), 0u);
  // After a take the download's earlier report is gone: the next one is simply added.
  pending.add("download_progress", progress, "z");
  EXPECT_EQ(pending.take(), std::vector<std::string>{"z"});
}

}  // namespace
}  // namespace quorix::shell
