/*
 * Turns the install, download-progress and SteamCMD-log records into JSON payloads and hands them
 * to the shared event emitter through two send helpers.
 */
#include "software/install_events.hpp"

#include <algorithm>

#include "base/events.hpp"

namespace quorix::software {

ordered_json to_json(const InstallEvent& e) {
  ordered_json payload;
  payload["id"] = e.id;
  payload["status"] = e.status;
  payload["message"] = e.message ? ordered_json(*e.message) : ordered_json(nullptr);
  return payload;
}

ordered_json to_json(const DownloadProgress& p) {
  ordered_json payload;
  payload["id"] = p.id;
  payload["downloaded"] = p.downloaded;
  payload["total"] = p.total;
  // The truncated percent is computed in two parts, whole multiples then remainder: downloaded 3
  // of total 8 gives 0*100 + 3*100/8 = 37.
  std::uint64_t percent = 0;
  // downloaded * 100 / total without overflowing for huge sizes
  if (p.total > 0) percent = p.downloaded / p.total * 100 + (p.downloaded % p.total) * 100 / p.total;
  // The clamp caps percent at 100 when downloaded exceeds total: 10 of 8 gives 100 + 25 = 125,
  // sent as 100.
  payload["percent"] = std::min<std::uint64_t>(percent, 100);
  if (p.message) payload["message"] = *p.message;
  return payload;
}

ordered_json to_json(const SteamCmdLog& l) {
  ordered_json payload;
  payload["id"] = l.id;
  payload["line"] = l.line;
  return payload;
}

void send_install_event(const std::string& id, const std::string& status, const std::optional<std::string>& message) {
  events::emit(InstallEvent{id, status, message});
}

void send_download_progress(const std::string& id, std::uint64_t downloaded, std::uint64_t total,
                            const std::optional<std::string>& message) {
  events::emit(DownloadProgress{id, downloaded, total, message});
}

}  // namespace quorix::software
