/*
 * Drives the simulated camera process and the sandbox for the Wi-Fi downloader tests. The camera
 * starts as a child process, announces its port as JSON on its first output line, and is then
 * queried over HTTP on that port. Each downloader test unshares a fresh network namespace, turns
 * on multicast on its loopback, resets the downloader's status and points its hooks at the
 * fixture's usb flag and photo folder. Events are read back from the event log and polled with
 * wait_for until a count is reached or the deadline passes.
 */
#include "wifi_camera.hpp"

#include <sched.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "camera/wifi_downloader.hpp"
#include "camera/wifi_status.hpp"

namespace quorix::test {

namespace fs = std::filesystem;
namespace wifi = camera::wifi;
using namespace std::chrono_literals;

std::string picture_bytes(const std::string& name, std::size_t size) {
  // For example, name "a.jpg" and size 10: two repeats give 12 bytes, and substr trims them to
  // "a.jpg\na.jp". Size 0 returns an empty string.
  std::string out;
  while (out.size() < size) out += name + "\n";
  return out.substr(0, size);
}

CcapiCamera::CcapiCamera(std::vector<std::string> args)
    : child_((source_dir() / "sim" / "camera" / "ccapi-camera").string(), std::move(args)) {
  const std::string line = child_.read_line();
  const std::string tag = "CCAPI_CAMERA_READY ";
  // Any other first line aborts the fixture through the exception, so a camera that failed to
  // start is never queried.
  if (!line.starts_with(tag)) throw std::runtime_error("the stand-in camera did not start: " + line);
  port_ = json::parse(line.substr(tag.size()))["port"].get<unsigned short>();
}

ordered_json CcapiCamera::get(const std::string& target) const {
  const auto reply = http(port_, "GET", target);
  if (reply.status != 200) throw std::runtime_error("stand-in camera: " + target);
  return ordered_json::parse(reply.body);
}

std::vector<std::string> CcapiCamera::requests() const {
  std::vector<std::string> out;
  for (const auto& path : get("/sim/requests")) out.push_back(path.get<std::string>());
  return out;
}

void WifiDownloaderTest::SetUp() {
  SandboxTest::SetUp();
  // A new network namespace holds only a loopback interface, and that interface starts down.
  ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << "these tests need root (or CAP_SYS_ADMIN) for a network namespace";
  ASSERT_EQ(std::system("/usr/sbin/ip link set lo up multicast on && /usr/sbin/ip route add 224.0.0.0/4 dev lo"), 0);
  save_folder = root / "photos";
  wifi::forget_status();  // the record of a test run before in this process
  // Both hooks capture this fixture. TearDown stops the downloader and waits for it before the
  // fixture goes away.
  wifi::set_hooks({[this] { return usb.load(); }, [this] { return save_folder.string(); }});
}

void WifiDownloaderTest::TearDown() {
  wifi::stop();
  // A failed wait is only reported here, not asserted, so the base teardown still runs and removes
  // the sandbox.
  EXPECT_TRUE(wait_for([] { return !wifi::running(); }, 45s)) << "the downloader did not stop";
  SandboxTest::TearDown();
}

bool WifiDownloaderTest::wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  // One last check after the deadline, so a condition met during the final sleep still counts.
  return done();
}

std::vector<ordered_json> WifiDownloaderTest::camera_events() const {
  std::vector<ordered_json> out;
  for (const auto& e : log.named("camera_event")) out.push_back(ordered_json::parse(e["raw"].get<std::string>()));
  return out;
}

std::vector<ordered_json> WifiDownloaderTest::events_named(const std::string& event) const {
  std::vector<ordered_json> out;
  for (auto& e : camera_events())
    if (e["event"] == event) out.push_back(e);
  return out;
}

bool WifiDownloaderTest::wait_for_events(const std::string& event, std::size_t count, std::chrono::milliseconds limit) {
  return wait_for([&] { return events_named(event).size() >= count; }, limit);
}

void WifiDownloaderTest::start_and_connect() {
  // Counting from the current total lets a test connect again after a stop: it waits for one more
  // camera_connected event than were already logged.
  const auto before = events_named("camera_connected").size();
  wifi::start();
  ASSERT_TRUE(wait_for_events("camera_connected", before + 1)) << camera_events().size() << " events";
}

void WifiDownloaderTest::stop_downloader() {
  wifi::stop();
  ASSERT_TRUE(wait_for([] { return !wifi::running(); }, 10s)) << "the downloader did not stop";
}

}  // namespace quorix::test
