/*
 * Turns a progress step into a status-then-message JSON object and sends it through events::emit.
 */
#include "steamvr/progress.hpp"

#include "base/events.hpp"

namespace quorix::steamvr {

ordered_json to_json(const StartupProgress& p) {
  ordered_json payload;
  payload["status"] = p.status;
  payload["message"] = p.message;
  return payload;
}

void emit_progress(const std::string& status, const std::string& message) {
  events::emit(StartupProgress{status, message});
}

}  // namespace quorix::steamvr
