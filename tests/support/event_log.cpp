/*
 * Subscribes to the back end's event sink for the object's whole life and appends each name and
 * payload pair under a mutex, so events raised on other threads land in one ordered list; the
 * queries copy matching payloads out under the same lock.
 */
#include "event_log.hpp"

namespace quorix::test {

EventLog::EventLog() {
  id_ = events::sink().subscribe([this](const std::string& name, const ordered_json& payload) {
    std::lock_guard lock(mutex_);
    events_.emplace_back(name, payload);
  });
}

EventLog::~EventLog() { events::sink().unsubscribe(id_); }

std::vector<ordered_json> EventLog::named(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<ordered_json> out;
  for (const auto& [n, p] : events_)
    if (n == name) out.push_back(p);
  return out;
}

std::vector<std::string> EventLog::install_statuses() const {
  std::vector<std::string> out;
  for (const auto& e : named("install_event")) {
    std::string s = e["status"];
    // A null message leaves the bare status: {"status":"done","message":null} gives "done".
    if (!e["message"].is_null()) s += ": " + e["message"].get<std::string>();
    out.push_back(s);
  }
  return out;
}

}  // namespace quorix::test
