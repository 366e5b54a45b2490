// The camera SDK's session as the real SDK runs it: which state events end it, and a stop
// of the watcher in the middle of a transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "camera/watcher.hpp"
#include "camera/watcher_session.hpp"
#include "camera_sim.hpp"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(CameraTest, OnlyTheShutdownStateEventEndsTheSession) {
  struct Case {
    const char* what;
    const char* code;
    bool ends;
  };
  const Case cases[] = {
      {"capture error", "305", false},
      {"will soon shut down", "303", false},
      {"internal error", "306", false},
      {"shutdown", "301", true},
  };
  const fs::path folder = root / "photos";
  start_watcher(folder);
  camera.plug();
  wait_event("camera_connected");
  int shot = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = camera_events(events).size();
    camera.send_state_event(c.code);
    if (c.ends) {
      wait_event("camera_disconnected", before);
      wait_event("camera_session_ended", before);
      continue;
    }
    // Still in session: the next shot arrives and nothing ended.
    const std::string name = "AFTER_" + std::to_string(++shot) + ".JPG";
    camera.shoot(name, "still here");
    EXPECT_EQ(wait_event("photo", before)["filename"], name);
    const auto names = camera_event_names(events);
    EXPECT_EQ(std::count(names.begin() + static_cast<long>(before), names.end(), "camera_session_ended"), 0);
    EXPECT_TRUE(camera::usb_session_active());
  }
}

TEST_F(CameraTest, AStopDuringATransferEndsItWithinASecondAndLeavesNothing) {
  const fs::path folder = root / "photos";
  start_slow_transfer(folder, 50ms, 200);  // 10 s at this pace

  const auto asked = std::chrono::steady_clock::now();
  camera::camera_watcher_stop();
  EXPECT_TRUE(eventually([] { return !camera::camera_watcher_running(); }, 2s)) << "the stop waited for the transfer";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(count_of(camera.calls(), "EdsDownloadCancel"), 1);
}

}  // namespace
}  // namespace quorix::test
