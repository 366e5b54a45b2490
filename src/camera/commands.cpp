#include "camera/commands.hpp"

#include "camera/watcher.hpp"
#include "camera/watcher_save_folder.hpp"

namespace quorix::camera {

using bridge::args;
using bridge::no_args;

void register_commands(bridge::Table& t) {
  t.sync("camera_watcher_start", args<std::string>("saveFolder"), camera_watcher_start);
  t.sync("camera_watcher_stop", no_args(), camera_watcher_stop);
  t.sync("camera_watcher_running", no_args(), camera_watcher_running);
  t.sync("camera_watcher_status", no_args(), camera_watcher_status);
  t.sync("camera_save_folder_get", no_args(), save_folder_or_default);
  t.sync("camera_save_folder_set", args<std::string>("saveFolder"), set_save_folder);
}

}  // namespace quorix::camera
