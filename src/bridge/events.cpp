/*
 * Keeps listeners under increasing ids and calls each one on emit. Listeners are held by
 * shared_ptr so emit can copy them under the lock and call them outside it; a listener
 * unsubscribed during an emit may still get that event.
 */
#include "bridge/events.hpp"

#include <algorithm>
#include <memory>

namespace quorix::bridge {

std::uint64_t EventSink::subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  auto id = next_id_++;
  listeners_.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
  return id;
}

void EventSink::unsubscribe(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void EventSink::emit(const std::string& name, const ordered_json& payload) {
  std::vector<std::shared_ptr<Listener>> targets;
  {
    std::lock_guard lock(mutex_);
    targets.reserve(listeners_.size());
    for (const auto& [_, l] : listeners_) targets.push_back(l);
  }
  for (const auto& l : targets) (*l)(name, payload);
}

EventSink& events() {
  // Allocated and never deleted, so the sink stays usable during static destruction.
  static auto* sink = new EventSink;
  return *sink;
}

}  // namespace quorix::bridge
