// The Wi-Fi downloader against the stand-in camera (sim/camera/ccapi-camera), found by a
// real exchange of multicast DNS packets, in a network namespace of its own.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "camera/wifi_downloader.hpp"
#include "wifi_camera.hpp"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;
namespace wifi = camera::wifi;
using namespace std::chrono_literals;

// Reads the whole file as bytes; binary mode keeps picture data unchanged.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// File names in a folder, sorted so comparisons do not depend on directory order; a missing folder
// gives an empty list.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WifiDownloaderTest, CameraFoundByDiscoveryShootsTwoPicturesIntoTheSaveFolder) {
  // A printer that never mentions Canon is passed over; the camera announces only the
  // printer-protocol type, with Canon in a TXT property.
  CcapiCamera printer({"--name", "Office printer", "--host", "printer.local", "--txt", "note=lobby", "--ssdp", "off"});
  CcapiCamera camera({"--name", "Studio", "--type", "_canon-bjnp._tcp.local", "--txt", "mfg=Canon Inc.", "--txt",
                      "md=EOS R6", "--versions", "ver100,ver110"});
  // Before the downloader starts, the status field is an empty string.
  EXPECT_EQ(wifi::status()["status"], "");

  start_and_connect();
  const auto discovered = events_named("wifi_discovered");
  // Exactly one wifi_discovered event: the printer must not be reported, and the port is whatever
  // the simulated camera bound.
  ASSERT_EQ(discovered.size(), 1u);
  EXPECT_EQ(discovered[0], ordered_json::parse(R"({"source": "wifi", "event": "wifi_discovered", "ip": "127.0.0.1",
        "port": )" + std::to_string(camera.port()) +
                                               R"(, "model": "EOS R6", "versions": ["ver100", "ver110"]})"));
  EXPECT_EQ(events_named("camera_connected")[0],
            ordered_json::parse(R"({"source": "wifi", "event": "camera_connected", "description": "EOS R6",
                                   "port_name": "WiFi 127.0.0.1", "device_sub_type": null})"));
  EXPECT_EQ(wifi::status(), ordered_json::parse(R"({"running": true, "status": "connected", "model": "EOS R6",
                                                   "ip": "127.0.0.1", "error": null})"));

  // The same name twice: by the URL, then by a quoted Content-Disposition.
  camera.shoot("name=IMG_0001.JPG&size=70000");
  ASSERT_TRUE(wait_for_events("photo", 1));
  // The percent-encoded value is attachment; filename="IMG_0001.JPG". The second picture therefore
  // arrives under a name already on the disk and is saved as IMG_0001_1.JPG.
  camera.shoot("name=DSC.JPG&size=5000&disposition=" + std::string("attachment%3B%20filename%3D%22IMG_0001.JPG%22"));
  ASSERT_TRUE(wait_for_events("photo", 2));

  const auto photos = events_named("photo");
  EXPECT_EQ(photos[0]["filename"], "IMG_0001.JPG");
  EXPECT_EQ(photos[0]["path"], (save_folder / "IMG_0001.JPG").string());
  EXPECT_EQ(photos[0]["size"], 70000);
  EXPECT_EQ(photos[1]["filename"], "IMG_0001_1.JPG");
  EXPECT_EQ(photos[1]["size"], 5000);
  EXPECT_EQ(names_in(save_folder), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0001_1.JPG"}));
  // picture_bytes is keyed by the camera's own name for the shot, so the second file must hold
  // DSC.JPG's bytes even though it is saved under another name.
  EXPECT_EQ(read_file(save_folder / "IMG_0001.JPG"), picture_bytes("IMG_0001.JPG", 70000));
  EXPECT_EQ(read_file(save_folder / "IMG_0001_1.JPG"), picture_bytes("DSC.JPG", 5000));
  // gtest streams the message only when the check fails, so [0] is read only when an error exists.
  EXPECT_TRUE(events_named("error").empty()) << events_named("error")[0].dump();

  bool polled_newest = false;
  // Any request recorded by the printer is a failure; the camera must have been long-polled
  // through ver110, the newer of the two versions it announced.
  for (const auto& path : printer.get("/sim/requests")) ADD_FAILURE() << "the printer was asked " << path;
  for (const auto& path : camera.get("/sim/requests"))
    polled_newest |= path.get<std::string>() == "/ccapi/ver110/event/polling?timeout=long";
  EXPECT_TRUE(polled_newest);

  wifi::stop();
  // stop only asks the downloader to end; running() turns false once it has ended, within 10 s
  // here, and its last camera_event is then stopped.
  ASSERT_TRUE(wait_for([] { return !wifi::running(); }, 10s));
  EXPECT_EQ(camera_events().back()["event"], "stopped");
  EXPECT_EQ(wifi::status()["status"], "idle");
  EXPECT_EQ(wifi::status()["running"], false);
}

TEST_F(WifiDownloaderTest, ThreeFailedPollsEndTheSession) {
  CcapiCamera camera({"--txt", "md=Canon EOS R8"});
  start_and_connect();
  const auto went = std::chrono::steady_clock::now();
  // /sim/vanish makes the camera stop answering; the clock starts just before it.
  camera.get("/sim/vanish");
  ASSERT_TRUE(wait_for_events("camera_disconnected", 1, 15s));
  const auto took = std::chrono::steady_clock::now() - went;

  EXPECT_EQ(events_named("camera_disconnected")[0]["reason"], "timeout");
  EXPECT_GE(took, 3900ms) << "three polls 2 s apart";
  // After the disconnect the downloader keeps running and goes back to discovering.
  EXPECT_TRUE(wait_for([] { return wifi::status()["status"] == "discovering"; }, 2s));
  EXPECT_TRUE(wifi::running());
}

TEST_F(WifiDownloaderTest, UsbCameraTakesPriority) {
  CcapiCamera camera({"--name", "Canon EOS R6"});
  start_and_connect();
  // Setting usb must end the Wi-Fi session with reason usb_priority and leave the status
  // suspended_by_usb.
  usb = true;
  ASSERT_TRUE(wait_for_events("camera_disconnected", 1, 10s));
  EXPECT_EQ(events_named("camera_disconnected")[0]["reason"], "usb_priority");
  EXPECT_TRUE(wait_for([] { return wifi::status()["status"] == "suspended_by_usb"; }, 5s));

  // While the USB camera is in session nothing is searched for.
  const std::size_t asked = camera.get("/sim/requests").size();
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(camera.get("/sim/requests").size(), asked);
  EXPECT_EQ(events_named("wifi_discovered").size(), 1u);

  usb = false;
  // Clearing usb lets the same camera be connected a second time.
  EXPECT_TRUE(wait_for_events("camera_connected", 2, 15s)) << "the Wi-Fi camera is taken up again";
}

TEST_F(WifiDownloaderTest, CameraGoingAwayMidDownloadLeavesNoPartialFile) {
  CcapiCamera camera({"--txt", "md=Canon EOS R6"});
  start_and_connect();
  // A 2000000-byte shot of which the camera sends 300000 bytes before going away gives three
  // results: an error starting with "read body : ", no photo event and an empty save folder.
  camera.shoot("name=IMG_0100.JPG&size=2000000&cut=300000");
  ASSERT_TRUE(wait_for_events("error", 1));
  EXPECT_TRUE(events_named("error")[0]["message"].get<std::string>().starts_with("read body : "))
      << events_named("error")[0].dump();
  EXPECT_TRUE(events_named("photo").empty());
  EXPECT_EQ(names_in(save_folder), std::vector<std::string>{}) << "neither the picture nor its temporary file";
}

TEST_F(WifiDownloaderTest, DownloadsNeverReplaceAFileNorLeaveTheCamera) {
  // Every numbered name of IMG_0001.JPG is taken, and IMG_0002.JPG is a link to a file elsewhere.
  fs::create_directories(save_folder);
  write(save_folder / "IMG_0001.JPG", "first");
  // IMG_0001.JPG and IMG_0001_1 to IMG_0001_999 exist, so every candidate name is taken;
  // IMG_0002.JPG is a symbolic link to root/outside.txt.
  for (int n = 1; n <= 999; ++n) write(save_folder / ("IMG_0001_" + std::to_string(n) + ".JPG"), "older");
  write(root / "outside.txt", "keep me");
  fs::create_symlink(root / "outside.txt", save_folder / "IMG_0002.JPG");

  CcapiCamera camera({"--txt", "md=Canon EOS R6"});
  start_and_connect();
  // One shot per poll, so that each failure has its own event.
  camera.shoot("name=IMG_0001.JPG&size=100");
  ASSERT_TRUE(wait_for_events("error", 1));
  camera.shoot("name=IMG_0003.JPG&size=100&url=" + std::string("http%3A%2F%2F127.0.0.2%3A9%2FIMG_0003.JPG"));
  ASSERT_TRUE(wait_for_events("error", 2));
  // IMG_0002.JPG exists as a link, so the picture is saved beside it as IMG_0002_1.JPG, and both
  // the link and its target keep their contents.
  camera.shoot("name=IMG_0002.JPG&size=100");
  ASSERT_TRUE(wait_for_events("photo", 1));

  const auto errors = events_named("error");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]["message"], "Aucun nom libre pour IMG_0001.JPG dans " + save_folder.string());
  EXPECT_EQ(errors[1]["message"], "Adresse hors de l'appareil refusée : http://127.0.0.2:9/IMG_0003.JPG");
  EXPECT_EQ(errors[1]["count"], 1);
  EXPECT_EQ(events_named("photo")[0]["filename"], "IMG_0002_1.JPG");

  EXPECT_EQ(read_file(save_folder / "IMG_0001.JPG"), "first");
  EXPECT_EQ(read_file(save_folder / "IMG_0001_999.JPG"), "older");
  EXPECT_EQ(read_file(root / "outside.txt"), "keep me");
  EXPECT_TRUE(fs::is_symlink(save_folder / "IMG_0002.JPG"));
  EXPECT_EQ(read_file(save_folder / "IMG_0002_1.JPG"), picture_bytes("IMG_0002.JPG", 100));
  // 1000 IMG_0001 files, the link and IMG_0002_1.JPG make 1002; a leftover temporary file would
  // make it 1003.
  EXPECT_EQ(names_in(save_folder).size(), 1000u + 2u) << "no temporary file is left";
}

}  // namespace
}  // namespace quorix::test
