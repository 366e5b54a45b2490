#include "app/setup_step.hpp"

#include "app/overlay.hpp"
#include "camera/wifi_downloader.hpp"
#include "platform/app_window.hpp"
#include "settings/flags.hpp"
#include "settings/window_modes.hpp"
#include "steamvr/startup.hpp"
#include "steamvr/windows.hpp"

namespace quorix::app {

void run_setup_step() {
  camera::wifi::start();
  prepare_overlay_window();
  steamvr::launch_at_startup();
  steamvr::start_window_hider();

  if (platform::find_window("main") && settings::get_flag(settings::Flag::kiosk_on_startup))
    (void)settings::apply_kiosk_mode(true);
}

}  // namespace quorix::app
