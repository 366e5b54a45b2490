/*
 * Registers list_monitors and cover_monitor on a bridge table. The monitor list is built inline
 * with the same fields and order as to_json in mouse/monitors.cpp, and cover_monitor moves the
 * main window over the given rectangle.
 */
#include "mouse/window_commands.hpp"

#include "platform/monitors.hpp"
#include "platform/app_window.hpp"

namespace quorix::mouse {

std::expected<void, std::string> cover_monitor(int x, int y, int w, int h) {
  auto window = platform::find_window("main");
  if (!window) return std::unexpected(std::string("fenêtre principale introuvable"));
  return window->cover(x, y, w, h);
}

void register_window_commands(bridge::Table& t) {
  t.sync("list_monitors", bridge::no_args(), [] {
    ordered_json out = ordered_json::array();
    // Each monitor becomes an object with id, position, size and is_primary, in the order the
    // platform lists them.
    for (const auto& m : platform::list_monitors()) {
      ordered_json r;
      r["id"] = m.id;
      r["x"] = m.x;
      r["y"] = m.y;
      r["width"] = m.width;
      r["height"] = m.height;
      r["is_primary"] = m.is_primary;
      out.push_back(std::move(r));
    }
    return out;
  });
  t.sync("cover_monitor", bridge::args<int, int, int, int>("x", "y", "w", "h"), cover_monitor);
}

}  // namespace quorix::mouse
