#include "settings/window_modes.hpp"

#include <chrono>
#include <thread>

#include "platform/app_window.hpp"

namespace quorix::settings {

std::expected<void, std::string> apply_kiosk_mode(bool enabled) {
  auto window = platform::find_window("main");
  if (!window) return {};
  if (enabled) {
    // Full-screen on top of a maximised window would stay maximised when leaving.
    if (window->is_maximized()) {
      (void)window->unmaximize();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (auto r = window->set_fullscreen(enabled); !r) return r;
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
