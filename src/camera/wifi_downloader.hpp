#pragma once
// The Wi-Fi downloader: a thread of its own that finds a Canon camera by multicast DNS,
// long-polls its events and saves every new picture into the save folder, reporting
// through `camera_event` (with `source` "wifi") and its status record. A USB camera in
// session has priority: the downloader does not search meanwhile, and leaves a Wi-Fi
// session before its next picture or poll.
#include <functional>
#include <string>

#include "base/json.hpp"

namespace quorix::camera::wifi {

// What the downloader asks of the USB camera watcher; a test replaces either.
struct Hooks {
  // True while a USB camera is in session. Default: the watcher's session.
  std::function<bool()> usb_session_active;
  // The save folder, read once per camera connection. Default: the watcher's save folder.
  std::function<std::string()> save_folder;
};
// Members left empty keep their defaults.
void set_hooks(Hooks hooks);

// Starts the downloader unless it runs; returns at once.
void start();
// Asks it to stop; the request in progress is cancelled and the thread ends within about
// a second, whatever the camera does.
void stop();
bool running();
// `running`, `status`, `model`, `ip`, `error` (missing values null).
ordered_json status();

}  // namespace quorix::camera::wifi
