/*
 * One mutex and one condition variable serve both sides. Every state change notifies all waiters,
 * so blocked senders and receivers each recheck their own condition.
 */
#include "software/line_channel.hpp"

#include <utility>

namespace quorix::software {

bool LineChannel::send(std::string line) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return left_ || lines_.size() < capacity; });
  // Leaving takes precedence even when room is available.
  if (left_) return false;
  lines_.push_back(std::move(line));
  changed_.notify_all();
  return true;
}

void LineChannel::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void LineChannel::leave() {
  std::lock_guard lock(mutex_);
  left_ = true;
  lines_.clear();
  changed_.notify_all();
}

LineChannel::Received LineChannel::receive(std::string& line, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // A timeout with nothing queued gives none_yet. After close, queued lines are still delivered
  // before closed.
  if (!changed_.wait_for(lock, limit, [&] { return closed_ || !lines_.empty(); })) return Received::none_yet;
  if (lines_.empty()) return Received::closed;
  line = std::move(lines_.front());
  lines_.pop_front();
  // Taking a line frees room and wakes a sender waiting for it.
  changed_.notify_all();
  return Received::line;
}

}  // namespace quorix::software
