#include "camera/commands.hpp"

#include "camera/wifi_downloader.hpp"

namespace quorix::camera {

using bridge::no_args;

void register_commands(bridge::Table& t) {
  t.sync("camera_wifi_start", no_args(), wifi::start);
  t.sync("camera_wifi_stop", no_args(), wifi::stop);
  t.sync("camera_wifi_running", no_args(), wifi::running);
  t.sync("camera_wifi_status", no_args(), wifi::status);
}

}  // namespace quorix::camera
