/*
 * Keeps the downloader's single status record behind a mutex and builds the JSON for status
 * queries and camera events.
 */
#include "camera/wifi_status.hpp"

#include <mutex>

#include "base/events.hpp"

namespace quorix::camera::wifi {

namespace {

std::mutex status_mutex;
std::optional<Status> record;

// A missing value becomes JSON null, not an empty string.
ordered_json or_null(const std::optional<std::string>& value) { return value ? ordered_json(*value) : nullptr; }

}  // namespace

void write_status(Status status) {
  std::lock_guard lock(status_mutex);
  record = std::move(status);
}

std::optional<Status> read_status() {
  std::lock_guard lock(status_mutex);
  // Returns a copy, so the caller reads it after the lock is released.
  return record;
}

void forget_status() {
  std::lock_guard lock(status_mutex);
  record.reset();
}

ordered_json status_json(bool running) {
  const auto s = read_status();
  ordered_json out;
  out["running"] = running;
  // Without a record, status is "" and model, ip and error are null.
  out["status"] = s ? s->status : "";
  out["model"] = s ? or_null(s->model) : nullptr;
  out["ip"] = s ? or_null(s->ip) : nullptr;
  out["error"] = s ? or_null(s->error) : nullptr;
  return out;
}

void emit_event(const std::string& event, const ordered_json& fields) {
  ordered_json raw;
  raw["source"] = "wifi";
  raw["event"] = event;
  // Fields are copied after source and event, so a field with either key overwrites it.
  for (const auto& [key, value] : fields.items()) raw[key] = value;
  // Texts from the camera may hold bytes that are not UTF-8; they are replaced, not fatal.
  events::sink().emit("camera_event",
                      ordered_json{{"raw", raw.dump(-1, ' ', false, ordered_json::error_handler_t::replace)}});
}

}  // namespace quorix::camera::wifi
