/*
 * Ends SteamVR by running taskkill /F /T on each of its six images in turn, ignoring every result,
 * then pausing; it also starts vrstartup.exe detached with its window allowed.
 */
#include "steamvr/processes.hpp"

#include <chrono>
#include <thread>

#include "platform/process.hpp"

namespace quorix::steamvr {

void stop_steamvr_processes() {
  for (const char* image :
       {"vrmonitor.exe", "vrserver.exe", "vrstartup.exe", "vrcompositor.exe", "vrdashboard.exe", "vrwebhelper.exe"}) {
    (void)platform::process::run("taskkill", {"/F", "/IM", image, "/T"});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
}

std::expected<void, std::string> launch_vrstartup(const std::filesystem::path& vrstartup) {
  platform::process::Options options;
  options.no_window = false;
  return platform::process::spawn_detached(vrstartup.string(), {}, options);
}

}  // namespace quorix::steamvr
