#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace quorix::bridge {

// Fans events out to every listener (each window or client of a host). emit() may be
// called from any thread; listeners must be thread-safe and should not block.
class EventSink {
 public:
  using Listener = std::function<void(const std::string& name, const ordered_json& payload)>;

  std::uint64_t subscribe(Listener listener);
  void unsubscribe(std::uint64_t id);
  void emit(const std::string& name, const ordered_json& payload);

 private:
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<Listener>>> listeners_;
};

// The process-wide sink that subsystems emit into.
EventSink& events();

}  // namespace quorix::bridge
