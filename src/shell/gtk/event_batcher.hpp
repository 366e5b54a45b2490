#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace quorix::shell {

// Events arrive from any thread. Evaluating script in a page is a cross-process call, so
// the events that arrive before the main loop gets to them travel in one call per window.
class EventBatcher : public std::enable_shared_from_this<EventBatcher> {
 public:
  // Receives "window.__quorixDeliver([[name, payload], …])" for every window.
  using Deliver = std::function<void(const std::string& script)>;

  static std::shared_ptr<EventBatcher> subscribe(Deliver deliver);
  ~EventBatcher();

 private:
  explicit EventBatcher(Deliver deliver) : deliver_(std::move(deliver)) {}
  void queue(const std::string& name, const ordered_json& payload);
  void flush();

  Deliver deliver_;
  std::uint64_t subscription_ = 0;
  std::mutex mutex_;
  std::vector<ordered_json> pending_;
  bool flush_scheduled_ = false;
};

}  // namespace quorix::shell
