// The Wi-Fi downloader against the stand-in camera speaking its HTTP interface as real
// cameras do (per-version listings, path entries, one poll at a time), and against a
// hostile one: addresses that never answer, floods of entries.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "camera/wifi_downloader.hpp"
#include "wifi_camera.hpp"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;
namespace wifi = camera::wifi;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The stand-in's arguments for a Canon camera with these options.
std::vector<std::string> canon_camera(std::vector<std::string> args) {
  // Appends the TXT record naming the camera model to the given arguments.
  args.insert(args.end(), {"--txt", "md=Canon EOS R6"});
  return args;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(WifiDownloaderTest, PollsTheGreatestVersionThatServesPollingAsThatVersionAsks) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string poll;  // the poll the camera must see
  };
  const Case cases[] = {
      {"a ver100 camera", {"--versions", "ver100"}, "/ccapi/ver100/event/polling?continue=on"},
      {"ver110 waits with timeout=long", {"--versions", "ver100,ver110"}, "/ccapi/ver110/event/polling?timeout=long"},
      {"ver140 lists only the shutter; ver130 lists paths",
       {"--versions", "ver100,ver110,ver120,ver130,ver140"},
       "/ccapi/ver130/event/polling?timeout=long"},
      {"a camera that answers /ccapi/ only",
       {"--versions", "ver100,ver110", "--slash-only"},
       "/ccapi/ver110/event/polling?timeout=long"},
  };
  // Photo events accumulate across cases, so case n waits for its n-th photo; distinct names keep
  // each check on its own file.
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CcapiCamera camera(canon_camera(c.args));
    start_and_connect();
    const std::string name = "IMG_" + std::to_string(++row) + ".JPG";
    const std::string entry = camera.shoot("name=" + name + "&size=3000");
    ASSERT_TRUE(wait_for_events("photo", static_cast<std::size_t>(row)));
    // The photo is saved in save_folder under the name the camera gave it.
    EXPECT_EQ(events_named("photo").back()["path"], (save_folder / name).string()) << "listed as " << entry;
    const auto asked = camera.requests();
    ASSERT_FALSE(asked.empty());
    // The first request is the bare /ccapi listing, sent before any versioned path.
    EXPECT_EQ(asked.front(), "/ccapi") << "asked as public clients ask";
    EXPECT_TRUE(has(asked, c.poll)) << ordered_json(asked).dump();
    EXPECT_TRUE(events_named("camera_disconnected").empty());
    // The streamed message is evaluated only on failure, so [0] is read only when an error exists.
    EXPECT_TRUE(events_named("error").empty()) << events_named("error")[0].dump();
    // Stopped for each case so the next case's camera meets a fresh start.
    stop_downloader();
  }
}

TEST_F(WifiDownloaderTest, APathEntryOnTheCameraIsFetchedAndAnotherHostStaysRefused) {
  CcapiCamera camera({"--versions", "ver100,ver110,ver120", "--txt", "md=Canon EOS R6"});
  start_and_connect();
  EXPECT_EQ(camera.shoot("name=PATH.JPG&size=500"), "/ccapi/ver120/contents/sd/100CANON/PATH.JPG");
  ASSERT_TRUE(wait_for_events("photo", 1));
  EXPECT_EQ(events_named("photo")[0]["filename"], "PATH.JPG");

  // A protocol-relative entry names another host, not a path.
  camera.shoot("name=AWAY.JPG&size=500&url=%2F%2F127.0.0.2%3A9%2FAWAY.JPG");
  ASSERT_TRUE(wait_for_events("error", 1));
  EXPECT_EQ(events_named("error")[0]["message"], "Adresse hors de l'appareil refusée : //127.0.0.2:9/AWAY.JPG");
}

TEST_F(WifiDownloaderTest, APollAlreadyOutstandingIsResetAndPolledAgain) {
  CcapiCamera camera({"--txt", "md=Canon EOS R6"});
  // Leaves a poll outstanding on the camera before the downloader connects.
  camera.get("/sim/stale-poll");
  start_and_connect();
  camera.shoot("name=AFTER.JPG&size=800");
  ASSERT_TRUE(wait_for_events("photo", 1));
  // The downloader clears the outstanding poll with a DELETE on the ver110 path and then polls
  // again, without dropping the camera.
  EXPECT_TRUE(has(camera.requests(), "DELETE /ccapi/ver110/event/polling"));
  EXPECT_TRUE(events_named("camera_disconnected").empty());
}

TEST_F(WifiDownloaderTest, AStopTakesEffectWithinSecondsWhateverTheCameraDoes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> shots;
  };
  const Case cases[] = {
      {"three pictures whose addresses never answer",
       {},
       {"name=H1.JPG&hang=1", "name=H2.JPG&hang=1", "name=H3.JPG&hang=1"}},
      {"a poll the camera holds for a minute", {"--poll-hold", "60"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CcapiCamera camera(canon_camera(c.args));
    start_and_connect();
    for (const auto& shot : c.shots) camera.shoot(shot);
    // After 1500 ms the downloader is inside a request that will not be answered soon.
    std::this_thread::sleep_for(1500ms);  // inside the request by now
    ASSERT_TRUE(wifi::running());
    const auto asked = Clock::now();
    wifi::stop();
    // The stop must land within 4 s; the 60 s wait then makes sure the downloader has ended before
    // the next case starts a new camera.
    EXPECT_TRUE(wait_for([] { return !wifi::running(); }, 4s)) << "still running after 4 s";
    EXPECT_LT(Clock::now() - asked, 4s);
    ASSERT_TRUE(wait_for([] { return !wifi::running(); }, 60s));
  }
}

TEST_F(WifiDownloaderTest, AUsbCameraIsSeenBeforeEachPicture) {
  CcapiCamera camera({"--txt", "md=Canon EOS R6"});
  start_and_connect();
  // Five pictures that hang; a USB check made only once for all of them would wait out all five.
  for (int n = 1; n <= 5; ++n) camera.shoot("hang=1&name=H" + std::to_string(n) + ".JPG");
  std::this_thread::sleep_for(1500ms);
  const auto plugged = Clock::now();
  usb = true;
  ASSERT_TRUE(wait_for_events("camera_disconnected", 1, 30s));
  EXPECT_EQ(events_named("camera_disconnected")[0]["reason"], "usb_priority");
  // 15 s is one hanging picture's bound, so the USB check ran before the next picture.
  EXPECT_LT(Clock::now() - plugged, 15s) << "one picture's bound, not five";
}

TEST_F(WifiDownloaderTest, TheFailuresOfOnePollMakeOneEventWithTheirCount) {
  CcapiCamera camera({"--txt", "md=Canon EOS R6"});
  start_and_connect();
  // Floods a single poll with 300000 entries, all of which are refused.
  camera.get("/sim/flood?count=300000");
  ASSERT_TRUE(wait_for_events("error", 1, 30s));
  std::this_thread::sleep_for(500ms);
  const auto errors = events_named("error");
  ASSERT_EQ(errors.size(), 1u);
  // One event carries the message and the count instead of one event per entry; the message ends
  // with an empty address.
  EXPECT_EQ(errors[0]["message"], "Adresse hors de l'appareil refusée : ");
  EXPECT_EQ(errors[0]["count"], 300000);
  camera.shoot("name=STILL.JPG&size=100");
  ASSERT_TRUE(wait_for_events("photo", 1));
  // The flood leaves the downloader working: discovered, connected, the error and the photo make
  // four events.
  EXPECT_EQ(camera_events().size(), 4u) << "discovered, connected, the error and the photo";
}

}  // namespace
}  // namespace quorix::test
