#pragma once
// The simulated camera SDK as a test drives it: the module laid out where the watcher looks
// for it, the camera plugged in and out, shots taken, failures injected, and the watcher's
// camera_event stream read back.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "event_log.hpp"
#include "test_env.hpp"

namespace quorix::test {

std::filesystem::path sim_edsdk_module();

class SimCamera {
 public:
  SimCamera() = default;
  explicit SimCamera(std::filesystem::path control) : control_(std::move(control)) {}
  void plug(const std::string& description = "Canon EOS 2000D", const std::string& port = "usb:001,007");
  void unplug();
  // Takes a shot that the camera calls `name`, holding `bytes`.
  void shoot(const std::string& name, const std::string& bytes);
  // The next `count` calls of `entry` fail with `code` (count 0: every call).
  void fail(const std::string& entry, std::uint32_t code, int count = 1);
  void set_download_delay(std::chrono::milliseconds delay);
  // The camera sends this state event (hexadecimal) at the watcher's next look for events.
  void send_state_event(const std::string& code);
  std::vector<std::string> calls() const;

 private:
  std::filesystem::path control_;
  int shots_ = 0;
};

// The decoded `raw` objects of every camera_event so far.
std::vector<ordered_json> camera_events(const EventLog& log);
std::vector<std::string> camera_event_names(const EventLog& log);

// How many of the lines are exactly `line`.
long count_of(const std::vector<std::string>& lines, const std::string& line);
// True once some file under the folder holds a byte.
bool has_written_bytes(const std::filesystem::path& folder);

// Polls until `done` holds or `limit` passes; the final answer of `done`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A sandbox where the watcher finds the simulated SDK (unless without_sdk) and the camera is
// controlled through `camera`. The watcher is stopped afterwards.
class CameraTest : public SandboxTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the watcher on `folder` and waits for the SDK to be ready.
  void start_watcher(const std::filesystem::path& folder);
  // Waits for the watcher thread to end.
  void stop_watcher();
  // A session on `folder` whose camera sends a shot of `chunks` 64 KiB parts, one each
  // `delay`; returns once part of it is on the disk.
  void start_slow_transfer(const std::filesystem::path& folder, std::chrono::milliseconds delay, int chunks);
  // Waits for the next camera_event named `name` after the first `after` events; its fields.
  ordered_json wait_event(const std::string& name, std::size_t after = 0,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));

  std::filesystem::path resources() const { return root / "resources"; }
  bool without_sdk = false;
  SimCamera camera;  // controls root/camera
  EventLog events;
};

}  // namespace quorix::test
