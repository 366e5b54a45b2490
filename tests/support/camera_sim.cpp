/*
 * Drives the simulated camera SDK through files in a control folder, the one QUORIX_SIM_CAMERA_DIR
 * names: each SimCamera call writes or removes a file there, and calls() reads back the calls.log
 * kept in it. CameraTest points the watcher at that folder and at a resources folder holding a
 * copy of the module. It starts the watcher through invoke and stops it through
 * camera::camera_watcher_stop, polling with eventually. The watcher's camera_event stream is read
 * back from the EventLog. start_slow_transfer shows the order a session takes: start the watcher,
 * plug, wait for camera_connected, then shoot.
 */
#include "camera_sim.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "bridge/reply.hpp"
#include "camera/watcher.hpp"
#include "invoke.hpp"

namespace quorix::test {

namespace fs = std::filesystem;

namespace {

// Writes to a .partial sibling and renames it into place, so whatever watches the folder sees the
// file either absent or complete; parent folders are created first.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  const fs::path partial = path.string() + ".partial";
  std::ofstream(partial, std::ios::binary) << bytes;
  fs::rename(partial, path);
}

}  // namespace

fs::path sim_edsdk_module() { return binary_dir() / "sim" / "camera" / "libEDSDK.so"; }

void SimCamera::plug(const std::string& description, const std::string& port) {
  write_file(control_ / "plugged", description + "\n" + port + "\n");
}

void SimCamera::unplug() { fs::remove(control_ / "plugged"); }

void SimCamera::shoot(const std::string& name, const std::string& bytes) {
  char number[16];
  // Shots are numbered from 1 in six digits, 000001, 000002 and so on, so their names sort in
  // order; the bytes are written before the name file.
  std::snprintf(number, sizeof number, "%06d", ++shots_);
  write_file(control_ / "shots" / (std::string(number) + ".data"), bytes);
  write_file(control_ / "shots" / (std::string(number) + ".name"), name);
}

void SimCamera::fail(const std::string& entry, std::uint32_t code, int count) {
  char text[16];
  // The code goes in lowercase hexadecimal, followed by the count or by always for 0: code 255
  // with count 3 gives "ff 3".
  std::snprintf(text, sizeof text, "%x", code);
  write_file(control_ / "fail" / entry, std::string(text) + " " + (count == 0 ? "always" : std::to_string(count)));
}

void SimCamera::set_download_delay(std::chrono::milliseconds delay) {
  write_file(control_ / "download_delay_ms", std::to_string(delay.count()));
}

// Replaces any earlier state_events file, so only one event is pending at a time.
void SimCamera::send_state_event(const std::string& code) { write_file(control_ / "state_events", code + "\n"); }

std::vector<std::string> SimCamera::calls() const {
  std::ifstream in(control_ / "calls.log");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each camera_event payload carries the watcher's JSON as a string in raw, which is parsed back
// into an object.
std::vector<ordered_json> camera_events(const EventLog& log) {
  std::vector<ordered_json> out;
  for (const auto& payload : log.named("camera_event"))
    out.push_back(ordered_json::parse(payload["raw"].get<std::string>()));
  return out;
}

std::vector<std::string> camera_event_names(const EventLog& log) {
  std::vector<std::string> out;
  for (const auto& e : camera_events(log)) out.push_back(e["event"]);
  return out;
}

long count_of(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

bool has_written_bytes(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.file_size() > 0) return true;
  return false;
}

// Checks every 20 ms; a final check after the deadline means a limit of 0 still checks once.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

void CameraTest::SetUp() {
  SandboxTest::SetUp();
  env.set("QUORIX_RESOURCE_DIR", resources().string());
  env.set("QUORIX_SIM_CAMERA_DIR", (root / "camera").string());
  // Reassigned for each test, so shot numbering restarts at 1.
  camera = SimCamera(root / "camera");
  fs::create_directories(resources());
  fs::create_directories(root / "camera" / "shots");
  if (!without_sdk) {
    // Unless without_sdk, the module is copied into resources/edsdk, the folder
    // QUORIX_RESOURCE_DIR points the watcher to.
    ASSERT_TRUE(fs::is_regular_file(sim_edsdk_module())) << "the sim_edsdk target is not built";
    fs::create_directories(resources() / "edsdk");
    fs::copy_file(sim_edsdk_module(), resources() / "edsdk" / "libEDSDK.so");
  }
}

void CameraTest::TearDown() {
  stop_watcher();
  SandboxTest::TearDown();
}

void CameraTest::start_watcher(const fs::path& folder) {
  auto started = invoke("camera_watcher_start", {{"saveFolder", folder.string()}});
  ASSERT_TRUE(started.has_value()) << started.error();
  wait_event("sdk_ready");
}

void CameraTest::stop_watcher() {
  camera::camera_watcher_stop();
  // Waits up to 10 s, after the stop request, for the watcher thread to report it is no longer
  // running.
  ASSERT_TRUE(eventually([] { return !camera::camera_watcher_running(); })) << "the watcher did not stop";
}

void CameraTest::start_slow_transfer(const fs::path& folder, std::chrono::milliseconds delay, int chunks) {
  start_watcher(folder);
  camera.plug();
  wait_event("camera_connected");
  camera.set_download_delay(delay);
  // chunks parts of 64 KiB each: 4 chunks make 262144 bytes of 'x'.
  camera.shoot("SLOW.JPG", std::string(static_cast<std::size_t>(chunks) * 64 * 1024, 'x'));
  ASSERT_TRUE(eventually([&] { return has_written_bytes(folder); }));
}

ordered_json CameraTest::wait_event(const std::string& name, std::size_t after, std::chrono::milliseconds limit) {
  ordered_json found;
  const bool seen = eventually(
      [&] {
        // The whole event list is re-read on each poll and scanned from index after; on time-out
        // the EXPECT fails and an empty json is returned.
        const auto all = camera_events(events);
        for (std::size_t i = after; i < all.size(); ++i)
          if (all[i]["event"] == name) {
            found = all[i];
            return true;
          }
        return false;
      },
      limit);
  EXPECT_TRUE(seen) << "no camera_event " << name << " after " << after
                    << "; seen: " << ordered_json(camera_event_names(events)).dump();
  return found;
}

}  // namespace quorix::test
