/*
 * Reads the main window's placement and flags into a WindowState, turns one into JSON, and applies
 * one back to the same window, returning the first error met.
 */
#include "mouse/window_state.hpp"

#include "mouse/messages.hpp"
#include "platform/app_window.hpp"

namespace quorix::mouse {

namespace {
// Upper bound on a restored width or height; with the lower bound of 1, a width of 0 or of 100,001
// is refused.
constexpr int max_side = 100'000;
}

ordered_json to_json(const WindowState& s) {
  ordered_json r;
  r["x"] = s.x;
  r["y"] = s.y;
  r["width"] = s.width;
  r["height"] = s.height;
  r["maximized"] = s.maximized;
  r["fullscreen"] = s.fullscreen;
  r["always_on_top"] = s.always_on_top;
  return r;
}

std::expected<WindowState, std::string> read_window_state() {
  auto window = platform::find_window("main");
  if (!window) return std::unexpected(std::string(messages::no_main_window));
  const auto p = window->placement();
  return WindowState{p.x, p.y, p.width, p.height, p.maximized, window->is_fullscreen(), window->is_always_on_top()};
}

std::expected<void, std::string> restore_window_state(const WindowState& s) {
  if (s.width < 1 || s.height < 1 || s.width > max_side || s.height > max_side)
    return std::unexpected(std::string(messages::bad_window_size));
  auto window = platform::find_window("main");
  if (!window) return std::unexpected(std::string(messages::no_main_window));
  // Each step returns at its first failure, so a refused always-on-top change leaves position and
  // size as they were.
  if (auto r = window->set_always_on_top(s.always_on_top); !r) return r;
  if (auto r = window->restore({s.x, s.y, s.width, s.height, s.maximized}); !r) return r;
  // Full screen is applied last, after restore has placed the window; when it is false,
  // set_fullscreen is not called at all.
  if (s.fullscreen) return window->set_fullscreen(true);
  return {};
}

}  // namespace quorix::mouse
