/*
 * Collects events from the shared event sink on any thread and delivers them to pages on the main
 * loop as one script per batch, at least a frame apart. queue serialises each event under the
 * mutex and schedules at most one flush at a time. flush takes whatever PendingEvents reports as
 * due, and keeps rescheduling itself while progress is being held back.
 */
#include "shell/gtk/event_batcher.hpp"

#include <algorithm>

#include "base/events.hpp"
#include "shell/gtk/main_loop.hpp"

namespace quorix::shell {

std::shared_ptr<EventBatcher> EventBatcher::subscribe(Deliver deliver) {
  // Plain new because the constructor is private. The subscription holds only a weak pointer, so
  // events that arrive after destruction are dropped.
  std::shared_ptr<EventBatcher> batcher(new EventBatcher(std::move(deliver)));
  batcher->subscription_ = events::sink().subscribe(
      [weak = std::weak_ptr<EventBatcher>(batcher)](const std::string& name, const ordered_json& payload) {
        if (auto b = weak.lock()) b->queue(name, payload);
      });
  return batcher;
}

EventBatcher::~EventBatcher() { events::sink().unsubscribe(subscription_); }

void EventBatcher::queue(const std::string& name, const ordered_json& payload) {
  // Each event is serialised as a [name, payload] pair before the lock is taken.
  std::string text = ordered_json::array({name, payload}).dump();
  std::chrono::milliseconds delay{0};
  {
    std::lock_guard lock(mutex_);
    pending_.add(name, payload, std::move(text));
    // A flush is already pending, and it will pick up this event as well.
    if (flush_scheduled_) return;
    flush_scheduled_ = true;
    const auto next = last_flush_ + frame;
    const auto now = std::chrono::steady_clock::now();
    // Example: if the last flush was 10 ms ago, the next frame is 6 ms away, so the delay is 6 ms;
    // if it was over 16 ms ago, the delay is 0.
    if (next > now) delay = std::chrono::ceil<std::chrono::milliseconds>(next - now);
  }
  schedule_after(delay);
}

void EventBatcher::schedule_after(std::chrono::milliseconds delay) {
  run_on_main_after(delay, [weak = weak_from_this()] {
    if (auto b = weak.lock()) b->flush();
  });
}

void EventBatcher::flush() {
  std::vector<std::string> texts;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    texts = pending_.take_due(now);
    last_flush_ = now;
    if (auto due = pending_.held_until()) {
      // Held-back progress: look again when it is due, or a frame later if that is sooner,
      // so that other events keep the frame's pace meanwhile.
      schedule_after(std::min(frame, std::chrono::ceil<std::chrono::milliseconds>(*due - now)));
    } else {
      flush_scheduled_ = false;
    }
  }
  // Nothing was due, so no script is sent, though a later flush may still be scheduled for
  // held-back progress.
  if (texts.empty()) return;
  std::string script = "window.__quorixDeliver && window.__quorixDeliver([";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) script += ',';
    script += texts[i];
  }
  script += "])";
  deliver_(script);
}

}  // namespace quorix::shell
