#include "app/setup_step.hpp"

#include "app/overlay.hpp"
#include "platform/windows.hpp"
#include "settings/flags.hpp"
#include "settings/window_modes.hpp"

namespace quorix::app {

void run_setup_step() {
  prepare_overlay_window();

  if (platform::find_window("main") && settings::get_flag(settings::Flag::kiosk_on_startup))
    (void)settings::apply_kiosk_mode(true);
}

}  // namespace quorix::app
