#pragma once
// Records every event the back end emits while it exists.
#include <mutex>
#include <string>
#include <vector>

#include "base/events.hpp"

namespace quorix::test {

class EventLog {
 public:
  EventLog();
  ~EventLog();
  std::vector<ordered_json> named(const std::string& name) const;
  // "status" or "status: message" for every install_event.
  std::vector<std::string> install_statuses() const;

 private:
  std::uint64_t id_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, ordered_json>> events_;
};

}  // namespace quorix::test
