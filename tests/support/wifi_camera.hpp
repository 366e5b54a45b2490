#pragma once
// The stand-in Wi-Fi camera (sim/camera/ccapi-camera) as a test drives it, and a sandbox
// with a network namespace of its own where the Wi-Fi downloader meets it.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "child.hpp"
#include "event_log.hpp"
#include "test_env.hpp"

namespace quorix::test {

// The camera's picture bytes: its name and a line feed, repeated to the size.
std::string picture_bytes(const std::string& name, std::size_t size);

class CcapiCamera {
 public:
  explicit CcapiCamera(std::vector<std::string> args);
  unsigned short port() const { return port_; }
  // A control or listing request's JSON answer; throws on any other status.
  ordered_json get(const std::string& target) const;
  std::string shoot(const std::string& query) const { return get("/sim/shoot?" + query)["url"]; }
  // The /ccapi requests the camera received so far.
  std::vector<std::string> requests() const;

 private:
  Child child_;
  unsigned short port_ = 0;
};

// Each test runs in a network namespace of its own whose loopback interface carries
// multicast, so no other program's traffic reaches it. The downloader sees `usb` as the USB
// watcher's session and saves into `save_folder`; it is stopped afterwards.
class WifiDownloaderTest : public SandboxTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // The raw objects of every camera_event so far.
  std::vector<ordered_json> camera_events() const;
  std::vector<ordered_json> events_named(const std::string& event) const;
  bool wait_for_events(const std::string& event, std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(20));
  void start_and_connect();
  // Stops the downloader and waits for its thread to end.
  void stop_downloader();

  EventLog log;
  std::filesystem::path save_folder;
  std::atomic<bool> usb{false};
};

}  // namespace quorix::test
