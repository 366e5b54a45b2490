#include "app/command_table.hpp"

#include "camera/commands.hpp"
#include "folders/commands.hpp"
#include "mouse/commands.hpp"
#include "muralix/commands.hpp"
#include "settings/commands.hpp"
#include "software/commands.hpp"
#include "steamvr/commands.hpp"
#include "vr/commands.hpp"
#include "vr/live_settings.hpp"

namespace quorix::app {

const bridge::Table& command_table() {
  static const bridge::Table table = [] {
    bridge::Table t;
    folders::register_commands(t);
    settings::register_commands(t);
    software::register_commands(t);
    steamvr::register_commands(t);
    mouse::register_commands(t);
    vr::register_commands(t);
    // Every host builds the table once before any command runs: the settings code reaches the
    // running SteamVR through the tracker subsystem's connection from then on.
    vr::install_live_settings_opener();
    camera::register_commands(t);
    muralix::register_commands(t);
    return t;
  }();
  return table;
}

}  // namespace quorix::app
