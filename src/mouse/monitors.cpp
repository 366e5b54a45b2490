/*
 * Converts platform monitors to JSON objects with a fixed field order. Also places the main window
 * over a given rectangle, failing with a message when that window cannot be found.
 */
#include "mouse/monitors.hpp"

#include "mouse/messages.hpp"
#include "platform/app_window.hpp"

namespace quorix::mouse {

ordered_json to_json(const platform::Monitor& m) {
  ordered_json r;
  r["id"] = m.id;
  r["x"] = m.x;
  r["y"] = m.y;
  r["width"] = m.width;
  r["height"] = m.height;
  r["is_primary"] = m.is_primary;
  return r;
}

std::expected<void, std::string> cover_monitor(int x, int y, int w, int h) {
  auto window = platform::find_window("main");
  if (!window) return std::unexpected(std::string(messages::no_main_window));
  return window->cover(x, y, w, h);
}

}  // namespace quorix::mouse
