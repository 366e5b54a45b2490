#include "mouse/commands.hpp"

#include "mouse/monitors.hpp"

namespace quorix::mouse {

void register_commands(bridge::Table& t) {
  t.sync("list_monitors", bridge::no_args(), [] {
    ordered_json out = ordered_json::array();
    for (const auto& m : platform::list_monitors()) out.push_back(to_json(m));
    return out;
  });
  t.sync("cover_monitor", bridge::args<int, int, int, int>("x", "y", "w", "h"), cover_monitor);
}

}  // namespace quorix::mouse
