#pragma once
// The progress events of installs and uninstalls, shared by every pipeline.
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.hpp"

namespace quorix::software {

// status is "downloading", "installing", "done", "error" or "cancelled"; the message
// member is always present, null when there is no detail.
struct InstallEvent {
  static constexpr const char* event = "install_event";
  std::string id;
  std::string status;
  std::optional<std::string> message;
};
ordered_json to_json(const InstallEvent& e);

// percent is downloaded * 100 / total, truncated, 0 when total is 0; the message member
// is left out when there is none.
struct DownloadProgress {
  static constexpr const char* event = "download_progress";
  std::string id;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  std::optional<std::string> message;
};
ordered_json to_json(const DownloadProgress& p);

// One line of SteamCMD's console output, trimmed.
struct SteamCmdLog {
  static constexpr const char* event = "steamcmd_log";
  std::string id;
  std::string line;
};
ordered_json to_json(const SteamCmdLog& l);

void send_install_event(const std::string& id, const std::string& status,
                        const std::optional<std::string>& message = std::nullopt);
void send_download_progress(const std::string& id, std::uint64_t downloaded, std::uint64_t total,
                            const std::optional<std::string>& message = std::nullopt);

}  // namespace quorix::software
