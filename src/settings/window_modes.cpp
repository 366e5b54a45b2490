#include "settings/window_modes.hpp"

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/app_window.hpp"

namespace quorix::settings {

namespace {
// Where the main window stood before kiosk mode, to put it back when kiosk mode ends.
std::mutex placement_mutex;
std::optional<platform::Placement> before_kiosk;
}  // namespace

std::expected<void, std::string> apply_kiosk_mode(bool enabled) {
  auto window = platform::find_window("main");
  if (!window) return {};
  std::optional<platform::Placement> restore_to;
  {
    std::lock_guard lock(placement_mutex);
    if (enabled && !before_kiosk) before_kiosk = window->placement();
    if (!enabled) restore_to = std::exchange(before_kiosk, std::nullopt);
  }
  if (enabled) {
    // Full-screen on top of a maximised window would stay maximised when leaving.
    if (window->is_maximized()) {
      (void)window->unmaximize();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (auto r = window->set_fullscreen(true); !r) return r;
  }
  if (auto r = window->set_always_on_top(enabled); !r) return r;
  (void)window->set_resizable(!enabled);
  (void)window->set_minimizable(!enabled);
  (void)window->set_closable(!enabled);
  if (enabled) return {};
  // A window manager maximises only a resizable window: the place comes back last.
  if (restore_to) return window->restore(*restore_to);
  return window->set_fullscreen(false);
}

std::expected<void, std::string> set_always_on_top(bool enabled) {
  auto window = platform::find_window("main");
  if (!window) return {};
  return window->set_always_on_top(enabled);
}

}  // namespace quorix::settings
