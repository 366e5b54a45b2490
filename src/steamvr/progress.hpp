#pragma once
#include <string>

namespace quorix::steamvr {

// Sends one steamvr_startup event: {"status", "message"}. Statuses: checking,
// already_running, stopping, launching, waiting, ready, error.
void emit_progress(const std::string& status, const std::string& message);

}  // namespace quorix::steamvr
