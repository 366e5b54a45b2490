#pragma once
// The USB camera watcher: a background thread that loads the camera SDK, waits for a
// camera, opens a session that sends every shot to this computer, and writes each shot
// into the save folder, telling each step through camera_event and the status record.
#include <expected>
#include <string>

#include "base/json.hpp"

namespace quorix::camera {

// Starts the watcher with this save folder unless it runs already; returns at once.
void start_watcher(const std::string& save_folder);

// camera_watcher_start: stores the folder (its errors are returned), then starts.
std::expected<void, std::string> camera_watcher_start(const std::string& save_folder);
// Asks the watcher to stop and returns at once; the thread ends on its own.
void camera_watcher_stop();
bool camera_watcher_running();
ordered_json camera_watcher_status();

// At launcher start: the watcher with the stored (or default) folder.
void start_watcher_at_startup();

}  // namespace quorix::camera
