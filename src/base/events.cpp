#include "base/events.hpp"

#include <algorithm>
#include <memory>

namespace quorix::events {

std::uint64_t Sink::subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  auto id = next_id_++;
  listeners_.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
  return id;
}

void Sink::unsubscribe(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Sink::emit(const std::string& name, const ordered_json& payload) {
  std::vector<std::shared_ptr<Listener>> targets;
  {
    std::lock_guard lock(mutex_);
    targets.reserve(listeners_.size());
    for (const auto& [_, l] : listeners_) targets.push_back(l);
  }
  for (const auto& l : targets) (*l)(name, payload);
}

Sink& sink() {
  static auto* sink = new Sink;
  return *sink;
}

}  // namespace quorix::events
