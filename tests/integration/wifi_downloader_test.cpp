// The Wi-Fi downloader against the stand-in camera (sim/camera/ccapi-camera), found by a
// real exchange of multicast DNS packets. Each test runs in a network namespace of its own
// whose loopback interface carries multicast, so no other program's traffic reaches it.
#include <sched.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/json.hpp"
#include "camera/wifi_downloader.hpp"
#include "child.hpp"
#include "event_log.hpp"
#include "test_env.hpp"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;
namespace wifi = camera::wifi;
using namespace std::chrono_literals;

// The camera's picture bytes: its name and a line feed, repeated to the size.
std::string picture_bytes(const std::string& name, std::size_t size) {
  std::string out;
  while (out.size() < size) out += name + "\n";
  return out.substr(0, size);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SimCamera {
 public:
  explicit SimCamera(std::vector<std::string> args)
      : child_((source_dir() / "sim" / "camera" / "ccapi-camera").string(), std::move(args)) {
    const std::string line = child_.read_line();
    const std::string tag = "CCAPI_CAMERA_READY ";
    if (!line.starts_with(tag)) throw std::runtime_error("the stand-in camera did not start: " + line);
    port_ = json::parse(line.substr(tag.size()))["port"].get<unsigned short>();
  }
  unsigned short port() const { return port_; }
  ordered_json get(const std::string& target) const {
    const auto reply = http(port_, "GET", target);
    if (reply.status != 200) throw std::runtime_error("stand-in camera: " + target);
    return ordered_json::parse(reply.body);
  }
  std::string shoot(const std::string& query) const { return get("/sim/shoot?" + query)["url"]; }

 private:
  Child child_;
  unsigned short port_ = 0;
};

class WifiDownloaderTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    enter_private_network();
    save_folder = root / "photos";
    wifi::set_hooks({[this] { return usb.load(); }, [this] { return save_folder.string(); }});
  }

  void TearDown() override {
    wifi::stop();
    EXPECT_TRUE(wait_for([] { return !wifi::running(); }, 45s)) << "the downloader did not stop";
    SandboxTest::TearDown();
  }

  // A network of its own for this test process: only a loopback interface, with multicast.
  static void enter_private_network() {
    ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << "these tests need root (or CAP_SYS_ADMIN) for a network namespace";
    ASSERT_EQ(std::system("/usr/sbin/ip link set lo up multicast on && /usr/sbin/ip route add 224.0.0.0/4 dev lo"), 0);
  }

  static bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return done();
  }

  // The raw objects of every camera_event so far.
  std::vector<ordered_json> camera_events() const {
    std::vector<ordered_json> out;
    for (const auto& e : log.named("camera_event")) out.push_back(ordered_json::parse(e["raw"].get<std::string>()));
    return out;
  }
  std::vector<ordered_json> events_named(const std::string& event) const {
    std::vector<ordered_json> out;
    for (auto& e : camera_events())
      if (e["event"] == event) out.push_back(e);
    return out;
  }
  bool wait_for_events(const std::string& event, std::size_t count, std::chrono::milliseconds limit = 20s) {
    return wait_for([&] { return events_named(event).size() >= count; }, limit);
  }
  void start_and_connect() {
    wifi::start();
    ASSERT_TRUE(wait_for_events("camera_connected", 1)) << camera_events().size() << " events";
  }

  EventLog log;
  fs::path save_folder;
  std::atomic<bool> usb{false};
};

TEST_F(WifiDownloaderTest, CameraFoundByDiscoveryShootsTwoPicturesIntoTheSaveFolder) {
  // A printer that never mentions Canon is passed over; the camera announces only the
  // printer-protocol type, with Canon in a TXT property.
  SimCamera printer({"--name", "Office printer", "--host", "printer.local", "--txt", "note=lobby", "--ssdp", "off"});
  SimCamera camera({"--name", "Studio", "--type", "_canon-bjnp._tcp.local", "--txt", "mfg=Canon Inc.", "--txt",
                    "md=EOS R6", "--versions", "ver100,ver110"});
  EXPECT_EQ(wifi::status()["status"], "");

  start_and_connect();
  const auto discovered = events_named("wifi_discovered");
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
  camera.shoot("name=DSC.JPG&size=5000&disposition=" + std::string("attachment%3B%20filename%3D%22IMG_0001.JPG%22"));
  ASSERT_TRUE(wait_for_events("photo", 2));

  const auto photos = events_named("photo");
  EXPECT_EQ(photos[0]["filename"], "IMG_0001.JPG");
  EXPECT_EQ(photos[0]["path"], (save_folder / "IMG_0001.JPG").string());
  EXPECT_EQ(photos[0]["size"], 70000);
  EXPECT_EQ(photos[1]["filename"], "IMG_0001_1.JPG");
  EXPECT_EQ(photos[1]["size"], 5000);
  EXPECT_EQ(names_in(save_folder), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0001_1.JPG"}));
  EXPECT_EQ(read_file(save_folder / "IMG_0001.JPG"), picture_bytes("IMG_0001.JPG", 70000));
  EXPECT_EQ(read_file(save_folder / "IMG_0001_1.JPG"), picture_bytes("DSC.JPG", 5000));
  EXPECT_TRUE(events_named("error").empty()) << events_named("error")[0].dump();

  bool polled_newest = false;
  for (const auto& path : printer.get("/sim/requests")) ADD_FAILURE() << "the printer was asked " << path;
  for (const auto& path : camera.get("/sim/requests"))
    polled_newest |= path.get<std::string>() == "/ccapi/ver110/event/polling?continue=on";
  EXPECT_TRUE(polled_newest);

  wifi::stop();
  ASSERT_TRUE(wait_for([] { return !wifi::running(); }, 10s));
  EXPECT_EQ(camera_events().back()["event"], "stopped");
  EXPECT_EQ(wifi::status()["status"], "idle");
  EXPECT_EQ(wifi::status()["running"], false);
}

TEST_F(WifiDownloaderTest, ThreeFailedPollsEndTheSession) {
  SimCamera camera({"--txt", "md=Canon EOS R8"});
  start_and_connect();
  const auto went = std::chrono::steady_clock::now();
  camera.get("/sim/vanish");
  ASSERT_TRUE(wait_for_events("camera_disconnected", 1, 15s));
  const auto took = std::chrono::steady_clock::now() - went;

  EXPECT_EQ(events_named("camera_disconnected")[0]["reason"], "timeout");
  EXPECT_GE(took, 3900ms) << "three polls 2 s apart";
  EXPECT_TRUE(wait_for([] { return wifi::status()["status"] == "discovering"; }, 2s));
  EXPECT_TRUE(wifi::running());
}

TEST_F(WifiDownloaderTest, UsbCameraTakesPriority) {
  SimCamera camera({"--name", "Canon EOS R6"});
  start_and_connect();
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
  EXPECT_TRUE(wait_for_events("camera_connected", 2, 15s)) << "the Wi-Fi camera is taken up again";
}

TEST_F(WifiDownloaderTest, CameraGoingAwayMidDownloadLeavesNoPartialFile) {
  SimCamera camera({"--txt", "md=Canon EOS R6"});
  start_and_connect();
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
  for (int n = 1; n <= 999; ++n) write(save_folder / ("IMG_0001_" + std::to_string(n) + ".JPG"), "older");
  write(root / "outside.txt", "keep me");
  fs::create_symlink(root / "outside.txt", save_folder / "IMG_0002.JPG");

  SimCamera camera({"--txt", "md=Canon EOS R6"});
  start_and_connect();
  camera.shoot("name=IMG_0001.JPG&size=100");
  camera.shoot("name=IMG_0003.JPG&size=100&url=" + std::string("http%3A%2F%2F127.0.0.2%3A9%2FIMG_0003.JPG"));
  camera.shoot("name=IMG_0002.JPG&size=100");
  ASSERT_TRUE(wait_for_events("photo", 1));

  const auto errors = events_named("error");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]["message"], "Aucun nom libre pour IMG_0001.JPG dans " + save_folder.string());
  EXPECT_EQ(errors[1]["message"], "Adresse hors de l'appareil refusée : http://127.0.0.2:9/IMG_0003.JPG");
  EXPECT_EQ(events_named("photo")[0]["filename"], "IMG_0002_1.JPG");

  EXPECT_EQ(read_file(save_folder / "IMG_0001.JPG"), "first");
  EXPECT_EQ(read_file(save_folder / "IMG_0001_999.JPG"), "older");
  EXPECT_EQ(read_file(root / "outside.txt"), "keep me");
  EXPECT_TRUE(fs::is_symlink(save_folder / "IMG_0002.JPG"));
  EXPECT_EQ(read_file(save_folder / "IMG_0002_1.JPG"), picture_bytes("IMG_0002.JPG", 100));
  EXPECT_EQ(names_in(save_folder).size(), 1000u + 2u) << "no temporary file is left";
}

}  // namespace
}  // namespace quorix::test
