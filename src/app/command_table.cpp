#include "app/command_table.hpp"

#include "bridge/fs_commands.hpp"
#include "settings/commands.hpp"

namespace quorix::app {

const bridge::Table& command_table() {
  static const bridge::Table table = [] {
    bridge::Table t;
    fs_commands::register_commands(t);
    settings::register_commands(t);
    return t;
  }();
  return table;
}

}  // namespace quorix::app
