/*
 * Collects every subsystem's commands into one table, built on the first call and shared by later
 * calls.
 */
#include "app/command_table.hpp"

#include "camera/commands.hpp"
#include "folders/commands.hpp"
#include "mouse/commands.hpp"
#include "muralix/commands.hpp"
#include "settings/commands.hpp"
#include "software/commands.hpp"
#include "steamvr/commands.hpp"
#include "vr/commands.hpp"

namespace quorix::app {

const bridge::Table& command_table() {
  // A function-local static, initialised once even if several threads call at the same time.
  static const bridge::Table table = [] {
    bridge::Table t;
    folders::register_commands(t);
    settings::register_commands(t);
    software::register_commands(t);
    steamvr::register_commands(t);
    mouse::register_commands(t);
    vr::register_commands(t);
    camera::register_commands(t);
    muralix::register_commands(t);
    return t;
  }();
  return table;
}

}  // namespace quorix::app
