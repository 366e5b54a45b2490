#include "app/setup_step.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "app/overlay.hpp"
#include "base/thread_pool.hpp"
#include "camera/hot_folder.hpp"
#include "camera/watcher.hpp"
#include "camera/wifi_downloader.hpp"
#include "platform/app_window.hpp"
#include "settings/flags.hpp"
#include "settings/window_modes.hpp"
#include "steamvr/low_resource_profile.hpp"
#include "steamvr/startup.hpp"
#include "steamvr/windows.hpp"
#include "vr/loop.hpp"

namespace quorix::app {

void run_setup_step() {
  camera::start_watcher_at_startup();
  camera::wifi::start();
  prepare_overlay_window();
  vr::start_tracker_loop();
  steamvr::start_window_hider();
  // Each of these asks whether a program runs (a process listing: a program started on every
  // system), the profile rewrites SteamVR's settings file and the hot folder's start searches
  // the installed programs: they run on a pool thread, one after the other in this order, so
  // that the window's thread keeps drawing the first page meanwhile.
  ThreadPool::shared().post([] {
    steamvr::apply_profile_at_startup();
    steamvr::launch_at_startup();
    if (settings::get_flag(settings::Flag::dnp_hot_folder_on_startup)) camera::start_hot_folder_print();
  });
}

bool served_before_setup(const std::string& command) {
  static constexpr std::string_view first_screen[] = {
      "get_kiosk_on_startup", "apply_kiosk_mode", "set_always_on_top",   "read_machine_token",
      "get_machine_id",       "get_hostname",     "read_cached_session", "write_cached_session",
  };
  return std::find(std::begin(first_screen), std::end(first_screen), command) != std::end(first_screen);
}

void run_window_step() {
  if (platform::find_window("main") && settings::get_flag(settings::Flag::kiosk_on_startup))
    (void)settings::apply_kiosk_mode(true);
}

}  // namespace quorix::app
