#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace quorix::events {

// Fans events out to every listener (each window or client of a host). emit() may be
// called from any thread; a listener is called by one thread at a time, and should not block.
class Sink {
 public:
  using Listener = std::function<void(const std::string& name, const ordered_json& payload)>;

  std::uint64_t subscribe(Listener listener);
  // Once this returns, the listener is not running on another thread and is never called
  // again, so that what it refers to may go. A listener may unsubscribe itself.
  void unsubscribe(std::uint64_t id);
  void emit(const std::string& name, const ordered_json& payload);

 private:
  struct Entry;
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<Entry>>> listeners_;
};

// The process-wide sink that subsystems emit into and hosts listen to.
Sink& sink();

// An event payload is a struct naming its event (`static constexpr const char* event`)
// with one serialiser, `ordered_json to_json(const Payload&)`, found beside it.
template <class Payload>
void emit(const Payload& payload) {
  sink().emit(Payload::event, to_json(payload));
}

}  // namespace quorix::events
