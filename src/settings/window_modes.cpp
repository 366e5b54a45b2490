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
  }
  if (restore_to) {
    if (auto r = window->restore(*restore_to); !r) return r;
  } else if (auto r = window->set_fullscreen(enabled); !r) {
    return r;
  }
  if (auto r = window->set_always_on_top(enabled); !r) return r;
  (void)window->set_resizable(!enabled);
  (void)window->set_minimizable(!enabled);
  (void)window->set_closable(!enabled);
  return {};
}

std::expected<void, std::string> set_always_on_top(bool enabled) {
  auto window = platform::find_window("main");
  if (!window) return {};
  return window->set_always_on_top(enabled);
}

}  // namespace quorix::settings
