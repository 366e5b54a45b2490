#include "shell/gtk/event_batcher.hpp"

#include "base/events.hpp"
#include "shell/gtk/main_loop.hpp"

namespace quorix::shell {

std::shared_ptr<EventBatcher> EventBatcher::subscribe(Deliver deliver) {
  std::shared_ptr<EventBatcher> batcher(new EventBatcher(std::move(deliver)));
  batcher->subscription_ = events::sink().subscribe(
      [weak = std::weak_ptr<EventBatcher>(batcher)](const std::string& name, const ordered_json& payload) {
        if (auto b = weak.lock()) b->queue(name, payload);
      });
  return batcher;
}

EventBatcher::~EventBatcher() { events::sink().unsubscribe(subscription_); }

void EventBatcher::queue(const std::string& name, const ordered_json& payload) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(ordered_json::array({name, payload}));
    schedule = !flush_scheduled_;
    flush_scheduled_ = true;
  }
  if (schedule) {
    run_on_main([weak = weak_from_this()] {
      if (auto b = weak.lock()) b->flush();
    });
  }
}

void EventBatcher::flush() {
  ordered_json batch = ordered_json::array();
  {
    std::lock_guard lock(mutex_);
    for (auto& e : pending_) batch.push_back(std::move(e));
    pending_.clear();
    flush_scheduled_ = false;
  }
  if (batch.empty()) return;
  deliver_("window.__quorixDeliver && window.__quorixDeliver(" + batch.dump() + ")");
}

}  // namespace quorix::shell
