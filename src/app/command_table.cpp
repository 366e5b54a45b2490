#include "app/command_table.hpp"

#include "folders/commands.hpp"
#include "mouse/window_commands.hpp"
#include "settings/commands.hpp"
#include "software/commands.hpp"
#include "software/launch_commands.hpp"
#include "steamvr/commands.hpp"

namespace quorix::app {

const bridge::Table& command_table() {
  static const bridge::Table table = [] {
    bridge::Table t;
    folders::register_commands(t);
    settings::register_commands(t);
    software::register_commands(t);
    software::register_launch_commands(t);
    steamvr::register_commands(t);
    mouse::register_window_commands(t);
    return t;
  }();
  return table;
}

}  // namespace quorix::app
