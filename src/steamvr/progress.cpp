#include "steamvr/progress.hpp"

#include "bridge/events.hpp"

namespace quorix::steamvr {

void emit_progress(const std::string& status, const std::string& message) {
  ordered_json payload;
  payload["status"] = status;
  payload["message"] = message;
  bridge::events().emit("steamvr_startup", payload);
}

}  // namespace quorix::steamvr
