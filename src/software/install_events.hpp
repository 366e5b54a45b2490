#pragma once
// The progress events of installs and uninstalls, shared by every pipeline.
#include <cstdint>
#include <optional>
#include <string>

namespace quorix::software {

// install_event: status is "downloading", "installing", "done", "error" or "cancelled";
// the message member is always present, null when there is no detail.
void send_install_event(const std::string& id, const std::string& status,
                        const std::optional<std::string>& message = std::nullopt);

// download_progress: percent is downloaded * 100 / total, truncated, 0 when total is 0;
// the message member is left out when there is none.
void send_download_progress(const std::string& id, std::uint64_t downloaded, std::uint64_t total,
                            const std::optional<std::string>& message = std::nullopt);

}  // namespace quorix::software
