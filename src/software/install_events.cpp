#include "software/install_events.hpp"

#include <algorithm>

#include "bridge/events.hpp"

namespace quorix::software {

void send_install_event(const std::string& id, const std::string& status, const std::optional<std::string>& message) {
  ordered_json payload;
  payload["id"] = id;
  payload["status"] = status;
  payload["message"] = message ? ordered_json(*message) : ordered_json(nullptr);
  bridge::events().emit("install_event", payload);
}

void send_download_progress(const std::string& id, std::uint64_t downloaded, std::uint64_t total,
                            const std::optional<std::string>& message) {
  ordered_json payload;
  payload["id"] = id;
  payload["downloaded"] = downloaded;
  payload["total"] = total;
  std::uint64_t percent = 0;
  // downloaded * 100 / total without overflowing for huge sizes
  if (total > 0) percent = downloaded / total * 100 + (downloaded % total) * 100 / total;
  payload["percent"] = std::min<std::uint64_t>(percent, 100);
  if (message) payload["message"] = *message;
  bridge::events().emit("download_progress", payload);
}

}  // namespace quorix::software
