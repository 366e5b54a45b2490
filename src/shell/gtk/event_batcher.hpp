#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/json.hpp"
#include "shell/common/pending_events.hpp"

namespace quorix::shell {

// Events arrive from any thread. Evaluating script in a page is a cross-process call, so
// the events that arrive between two deliveries travel in one call, and deliveries are at
// least a frame apart: a page cannot draw more often, and a flood of progress reports then
// costs one call a frame instead of one per report (and progress itself goes out at most
// once per PendingEvents::progress_interval).
class EventBatcher : public std::enable_shared_from_this<EventBatcher> {
 public:
  // Receives "window.__quorixDeliver([[name, payload], …])".
  using Deliver = std::function<void(const std::string& script)>;

  static constexpr std::chrono::milliseconds frame{16};

  static std::shared_ptr<EventBatcher> subscribe(Deliver deliver);
  ~EventBatcher();

 private:
  explicit EventBatcher(Deliver deliver) : deliver_(std::move(deliver)) {}
  void queue(const std::string& name, const ordered_json& payload);
  void flush();
  void schedule_after(std::chrono::milliseconds delay);

  Deliver deliver_;
  std::uint64_t subscription_ = 0;
  std::mutex mutex_;
  PendingEvents pending_;
  bool flush_scheduled_ = false;
  std::chrono::steady_clock::time_point last_flush_{};
};

}  // namespace quorix::shell
