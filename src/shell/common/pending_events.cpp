#include "shell/common/pending_events.hpp"

#include <utility>

namespace quorix::shell {

namespace {

constexpr const char* progress_event = "download_progress";

}  // namespace

void PendingEvents::add(const std::string& name, const ordered_json& payload, std::string text) {
  if (name == progress_event && payload.is_object() && payload.contains("id") && payload["id"].is_string()) {
    const std::string& id = payload["id"].get_ref<const std::string&>();
    if (auto waiting = progress_.find(id); waiting != progress_.end()) {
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
  entries_.push_back(Entry{std::move(text)});
}

std::vector<std::string> PendingEvents::take() {
  std::vector<std::string> texts;
  texts.reserve(live_);
  for (auto& entry : entries_)
    if (!entry.superseded) texts.push_back(std::move(entry.text));
  entries_.clear();
  progress_.clear();
  bytes_ = 0;
  live_ = 0;
  return texts;
}

}  // namespace quorix::shell
