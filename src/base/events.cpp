#include "base/events.hpp"

#include <algorithm>
#include <memory>

namespace quorix::events {

// emit() calls listeners outside the sink's lock, from copies of the list. The call lock
// and the removed flag let unsubscribe() wait for a call in flight and stop later ones; it
// is recursive so that a listener may emit, or unsubscribe itself, from its own call.
struct Sink::Entry {
  Listener listener;
  std::recursive_mutex call;
  bool removed = false;
};

std::uint64_t Sink::subscribe(Listener listener) {
  auto entry = std::make_shared<Entry>();
  entry->listener = std::move(listener);
  std::lock_guard lock(mutex_);
  auto id = next_id_++;
  listeners_.emplace_back(id, std::move(entry));
  return id;
}

void Sink::unsubscribe(std::uint64_t id) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; });
    if (found == listeners_.end()) return;
    entry = std::move(found->second);
    listeners_.erase(found);
  }
  std::lock_guard call(entry->call);
  entry->removed = true;
}

void Sink::emit(const std::string& name, const ordered_json& payload) {
  std::vector<std::shared_ptr<Entry>> targets;
  {
    std::lock_guard lock(mutex_);
    targets.reserve(listeners_.size());
    for (const auto& [_, l] : listeners_) targets.push_back(l);
  }
  for (const auto& entry : targets) {
    std::lock_guard call(entry->call);
    if (!entry->removed) entry->listener(name, payload);
  }
}

Sink& sink() {
  static auto* sink = new Sink;
  return *sink;
}

}  // namespace quorix::events
