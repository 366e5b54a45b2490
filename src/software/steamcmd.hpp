#pragma once
// Installing a Steam application (above all the launcher's own SteamVR copy) with SteamCMD,
// without the Steam client.
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace quorix::software {

struct SteamCmdRequest {
  std::string id;
  std::string app_id;       // Steam's application number
  std::string install_dir;  // may hold %NAME% references
  std::optional<std::string> post_install_cmd;
  std::vector<std::string> post_install_args;
  std::optional<std::string> post_install_url;
  bool post_install_extract = false;
};

// Valve's SteamVR application.
inline constexpr const char* steamvr_app_id = "250820";

// Prepares SteamCMD, downloads and validates the application into the folder inside a
// pseudo-terminal with install_event, download_progress and steamcmd_log events, then runs
// the post-install steps and, for SteamVR, its configuration without Steam. The install
// can be cancelled with cancel_install under its id: the error is then "cancelled".
std::expected<void, std::string> install_via_steamcmd(const SteamCmdRequest& request);

}  // namespace quorix::software
