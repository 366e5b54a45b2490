#pragma once
// The watcher's status record and the camera_event it sends: every event of the watcher
// first updates the record, so that a page opened later reads the same story as one that
// listened all along.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.hpp"

namespace quorix::camera {

struct WatcherStatus {
  std::string status = "idle";
  std::string save_folder;
  std::optional<std::string> device_description;
  std::optional<std::string> port_name;
  std::optional<std::uint32_t> device_sub_type;
  std::optional<std::string> error;
  bool running = false;
};

// True from a start that launches the watcher until its thread ends.
std::atomic<bool>& watcher_running_flag();

// The record as it stands; the defaults before anything wrote it.
WatcherStatus read_status();
// The record written by a start: status "starting" for this folder, the rest cleared.
void write_starting_status(const std::string& save_folder);
// The record's save folder replaced (the record is created when absent).
void write_status_save_folder(const std::string& save_folder);

// What one event of the watcher does to the record (`running` aside).
void apply_event(WatcherStatus& status, const ordered_json& event);

// The record with `running` read from the flag now and an empty save folder replaced by
// `stored_folder`, as the status command answers it.
ordered_json status_json(const WatcherStatus& status, bool running, const std::string& stored_folder);

struct CameraEvent {
  static constexpr const char* event = "camera_event";
  std::string raw;  // a JSON object: `event`, then the event's own fields
};
ordered_json to_json(const CameraEvent& e);

// Updates the record (unless the event comes from the Wi-Fi downloader: `source` "wifi")
// and sends camera_event. `fields` holds `event` first.
void emit_camera_event(const ordered_json& fields);

}  // namespace quorix::camera
