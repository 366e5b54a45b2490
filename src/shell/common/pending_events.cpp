/*
 * Queues serialised event texts in arrival order and merges download_progress events that have the
 * same non-empty string id. A newer report blanks the older entry and marks it superseded instead
 * of removing it, so the indices in progress_ stay valid. bytes_ and live_ count only entries that
 * are not superseded. take_first hands out the first entries and compacts what stays, and take_due
 * chooses how many go from the time of the last progress it sent.
 */
#include "shell/common/pending_events.hpp"

#include <utility>

namespace quorix::shell {

namespace {

constexpr const char* progress_event = "download_progress";

}  // namespace

void PendingEvents::add(const std::string& name, const ordered_json& payload, std::string text) {
  std::string id;
  if (name == progress_event && payload.is_object() && payload.contains("id") && payload["id"].is_string() &&
      !payload["id"].get_ref<const std::string&>().empty()) {
    id = payload["id"].get<std::string>();
    if (auto waiting = progress_.find(id); waiting != progress_.end()) {
      // The old slot stays as a hole so later entries keep their positions; its text is freed at
      // once so bytes() drops.
      Entry& old = entries_[waiting->second];
      bytes_ -= old.text.size();
      --live_;
      old.text.clear();
      old.superseded = true;
      waiting->second = entries_.size();
    } else {
      progress_.emplace(id, entries_.size());
    }
  }
  bytes_ += text.size();
  ++live_;
  entries_.push_back(Entry{std::move(text), std::move(id)});
}

std::vector<std::string> PendingEvents::take() { return take_first(entries_.size()); }

std::vector<std::string> PendingEvents::take_due(Clock::time_point now) {
  std::size_t count = entries_.size();
  if (last_progress_ && now < *last_progress_ + progress_interval) {
    // Hold the trailing run of progress reports; anything before the last other event goes.
    while (count > 0 && (entries_[count - 1].progress() || entries_[count - 1].superseded)) --count;
  }
  bool sends_progress = false;
  for (std::size_t i = 0; i < count; ++i) sends_progress |= entries_[i].progress() && !entries_[i].superseded;
  // Only a live report that is sent restarts the interval; a take that sends only other events
  // does not push progress back.
  if (sends_progress) last_progress_ = now;
  return take_first(count);
}

std::optional<PendingEvents::Clock::time_point> PendingEvents::held_until() const {
  if (empty() || !last_progress_) return std::nullopt;
  return *last_progress_ + progress_interval;
}

std::vector<std::string> PendingEvents::take_first(std::size_t count) {
  std::vector<std::string> texts;
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Entry& entry = entries_[i];
    if (entry.superseded) continue;
    bytes_ -= entry.text.size();
    --live_;
    texts.push_back(std::move(entry.text));
  }
  // What stays is the held progress: the newest report of each download, nothing else.
  std::vector<Entry> held;
  progress_.clear();
  for (std::size_t i = count; i < entries_.size(); ++i) {
    if (entries_[i].superseded) continue;
    // Each entry kept here is a trailing progress report, so it has an id to index again from
    // zero.
    progress_.emplace(entries_[i].id, held.size());
    held.push_back(std::move(entries_[i]));
  }
  entries_ = std::move(held);
  return texts;
}

}  // namespace quorix::shell
