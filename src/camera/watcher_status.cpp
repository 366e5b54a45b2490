/*
 * Keeps one status record, under a mutex, built by folding in the watcher's own events.
 * emit_camera_event applies each event that has no "wifi" source to the record before publishing
 * it as raw JSON, so the record and the event stream agree. The running flag is a separate atomic:
 * it is copied into the record on each write and read directly when status_json answers. The
 * record is created on first write, and read_status gives the defaults until then.
 */
#include "camera/watcher_status.hpp"

#include <cstdint>
#include <mutex>

#include "base/events.hpp"

namespace quorix::camera {

namespace {

std::mutex status_mutex;
std::optional<WatcherStatus> status_record;

// Called whenever the camera is waiting, gone or stopped, so no stale device shows in the status.
void clear_device(WatcherStatus& s) {
  s.device_description.reset();
  s.port_name.reset();
  s.device_sub_type.reset();
}

// A missing or non-string member gives none, so an event without a string "event" leaves the
// record as it is.
std::optional<std::string> text_member(const ordered_json& event, const char* name) {
  auto it = event.find(name);
  if (it == event.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

template <typename T>
ordered_json or_null(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace

// A function-local static, so the flag exists at its first use from any file.
std::atomic<bool>& watcher_running_flag() {
  static std::atomic<bool> running{false};
  return running;
}

WatcherStatus read_status() {
  std::lock_guard lock(status_mutex);
  return status_record.value_or(WatcherStatus{});
}

void write_starting_status(const std::string& save_folder) {
  std::lock_guard lock(status_mutex);
  // emplace replaces the whole record, clearing the error and device fields of an earlier run.
  status_record.emplace();
  status_record->status = "starting";
  status_record->save_folder = save_folder;
  status_record->running = true;
}

void write_status_save_folder(const std::string& save_folder) {
  std::lock_guard lock(status_mutex);
  if (!status_record) status_record.emplace();
  status_record->save_folder = save_folder;
  status_record->running = watcher_running_flag();
}

void apply_event(WatcherStatus& s, const ordered_json& event) {
  // Names not listed, "photo" included, leave the record unchanged.
  const std::string name = text_member(event, "event").value_or("");
  if (name == "error") {
    s.status = "error";
    // The device fields are kept, so an "error" status can still show the connected camera.
    s.error = text_member(event, "message").value_or("");
  } else if (name == "stopped") {
    s.status = "idle";
    s.running = false;
    clear_device(s);
  } else if (name == "sdk_ready") {
    s.status = "waiting";
    s.error.reset();
  } else if (name == "sdk_loaded") {
    s.status = "starting";
    s.error.reset();
    s.save_folder = text_member(event, "save_folder").value_or("");
  } else if (name == "camera_connected") {
    s.status = "connected";
    s.error.reset();
    s.device_description = text_member(event, "description");
    s.port_name = text_member(event, "port_name");
    s.device_sub_type.reset();
    // The sub type is kept only as an integer in 0…UINT32_MAX; -1 or 4294967296 leaves it null.
    if (auto it = event.find("device_sub_type"); it != event.end() && it->is_number_integer()) {
      const auto value = it->get<std::int64_t>();
      if (value >= 0 && value <= std::int64_t{UINT32_MAX}) s.device_sub_type = static_cast<std::uint32_t>(value);
    }
  } else if (name == "waiting_for_camera") {
    s.status = "waiting";
    clear_device(s);
  } else if (name == "camera_disconnected" || name == "camera_session_ended") {
    s.status = "session_ended";
    clear_device(s);
  }
}

ordered_json status_json(const WatcherStatus& s, bool running, const std::string& stored_folder) {
  ordered_json out;
  out["running"] = running;
  out["status"] = s.status;
  // An empty record folder falls back to the stored one.
  out["save_folder"] = s.save_folder.empty() ? stored_folder : s.save_folder;
  out["device_description"] = or_null(s.device_description);
  out["port_name"] = or_null(s.port_name);
  out["device_sub_type"] = or_null(s.device_sub_type);
  out["error"] = or_null(s.error);
  return out;
}

ordered_json to_json(const CameraEvent& e) { return ordered_json{{"raw", e.raw}}; }

void emit_camera_event(const ordered_json& fields) {
  // An absent source compares unequal to "wifi", so events without one update the record.
  if (text_member(fields, "source") != "wifi") {
    std::lock_guard lock(status_mutex);
    if (!status_record) status_record.emplace();
    // running is copied before the event is applied, so "stopped" can still set it to false.
    status_record->running = watcher_running_flag();
    apply_event(*status_record, fields);
  }
  // Replacing invalid UTF-8 keeps serialising from failing on a camera's odd bytes.
  events::emit(CameraEvent{fields.dump(-1, ' ', false, ordered_json::error_handler_t::replace)});
}

}  // namespace quorix::camera
