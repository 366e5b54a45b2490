/*
 * A single process-wide queue decides when installs may start. wait_turn appends the id to
 * waiting_ and blocks on changed_ until that entry is first and running_ is below the download
 * settings' parallel count. It then moves the id to running_ and returns a Turn whose destructor
 * calls finish. Every change, made under mutex_, publishes a snapshot and wakes all waiters so
 * each rechecks its own condition.
 */
#include "software/install_queue.hpp"

#include <algorithm>

#include "base/events.hpp"
#include "settings/downloads.hpp"

namespace quorix::software {

namespace {

// The setting is read again whenever the queue moves, so a change applies to the next start.
std::size_t allowed_at_once() { return static_cast<std::size_t>(settings::read_download_settings().parallel); }

}  // namespace

ordered_json to_json(const InstallQueueState& s) { return {{"running", s.running}, {"waiting", s.waiting}}; }

InstallQueue& InstallQueue::shared() {
  static InstallQueue queue;
  return queue;
}

InstallQueue::Turn::~Turn() {
  if (queue_) queue_->finish(id_);
}

std::expected<InstallQueue::Turn, std::string> InstallQueue::wait_turn(const std::string& id) {
  std::unique_lock lock(mutex_);
  const bool known = std::ranges::find(running_, id) != running_.end() ||
                     std::ranges::any_of(waiting_, [&](const auto& w) { return w->id == id; });
  if (known) return std::unexpected(queue_duplicate + id);
  // Shared so cancel can still set the flag after erasing the entry from waiting_, and this thread
  // reads it on waking.
  auto me = std::make_shared<Waiting>(Waiting{id});
  waiting_.push_back(me);
  publish_locked();
  for (;;) {
    // Checked before the front test: a cancelled entry is no longer in waiting_, so only this flag
    // tells its thread to leave.
    if (me->cancelled) return std::unexpected(queue_cancelled);
    if (waiting_.front() == me && running_.size() < allowed_at_once()) break;
    changed_.wait(lock);
  }
  // The front is erased because the loop only exits when this entry is at the front.
  waiting_.erase(waiting_.begin());
  running_.push_back(id);
  publish_locked();
  changed_.notify_all();
  return Turn(*this, id);
}

void InstallQueue::finish(const std::string& id) {
  std::lock_guard lock(mutex_);
  std::erase(running_, id);
  publish_locked();
  changed_.notify_all();
}

std::expected<void, std::string> InstallQueue::cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto it = std::ranges::find_if(waiting_, [&](const auto& w) { return w->id == id; });
  if (it == waiting_.end()) return std::unexpected(queue_not_waiting + id);
  (*it)->cancelled = true;
  waiting_.erase(it);
  publish_locked();
  changed_.notify_all();
  return {};
}

std::expected<void, std::string> InstallQueue::move_to_front(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto it = std::ranges::find_if(waiting_, [&](const auto& w) { return w->id == id; });
  if (it == waiting_.end()) return std::unexpected(queue_not_waiting + id);
  // Rotating [a,b,c] with c chosen gives [c,a,b], keeping the others' order.
  std::rotate(waiting_.begin(), it, it + 1);
  publish_locked();
  changed_.notify_all();
  return {};
}

InstallQueueState InstallQueue::state() {
  std::lock_guard lock(mutex_);
  return snapshot_locked();
}

InstallQueueState InstallQueue::snapshot_locked() const {
  InstallQueueState s{running_, {}};
  for (const auto& w : waiting_) s.waiting.push_back(w->id);
  return s;
}

// Sent under the lock so that listeners see the changes in the order they happened.
void InstallQueue::publish_locked() const { events::emit(snapshot_locked()); }

}  // namespace quorix::software
