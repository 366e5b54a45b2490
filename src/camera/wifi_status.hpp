#pragma once
// The Wi-Fi downloader's status record and its `camera_event` events.
#include <optional>
#include <string>

#include "base/json.hpp"

namespace quorix::camera::wifi {

struct Status {
  std::string status;  // "discovering", "suspended_by_usb", "connected", "error", "idle"
  std::optional<std::string> model;
  std::optional<std::string> ip;
  std::optional<std::string> error;
  bool running = false;
};

// Replaces the whole record; `running` is taken from the downloader's flag.
void write_status(Status status);
// Nothing before the first write.
std::optional<Status> read_status();
// For tests: back to no record.
void forget_status();

// `running` (as given), `status` (empty without a record), `model`, `ip`, `error`.
ordered_json status_json(bool running);

// Sends `camera_event` with `raw` holding {"source": "wifi", "event": event, ...fields}.
void emit_event(const std::string& event, const ordered_json& fields = ordered_json::object());

}  // namespace quorix::camera::wifi
