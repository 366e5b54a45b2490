#pragma once
#include <string>

#include "base/json.hpp"

namespace quorix::steamvr {

// Statuses: checking, already_running, stopping, launching, waiting, ready, error.
struct StartupProgress {
  static constexpr const char* event = "steamvr_startup";
  std::string status;
  std::string message;
};
ordered_json to_json(const StartupProgress& p);

void emit_progress(const std::string& status, const std::string& message);

}  // namespace quorix::steamvr
