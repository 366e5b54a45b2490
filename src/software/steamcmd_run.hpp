#pragma once
// One run of SteamCMD's download inside a pseudo-terminal, supervised line by line.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "software/cancellation.hpp"
#include "software/steamcmd_progress.hpp"

namespace quorix::software {

struct SteamCmdRun {
  std::optional<int> exit_code;  // nullopt when cancelled
  bool cancelled = false;
  SteamCmdProgress progress;
};

// The ten arguments of an anonymous download and validation of the application into the
// folder.
std::vector<std::string> download_arguments(const std::filesystem::path& install_dir, const std::string& app_id);

// Starts SteamCMD in a 50 × 220 terminal, sends steamcmd_log for each line and the phases
// and percentages the lines announce, ends SteamCMD when it lingers after its success or
// when the install is cancelled (seen within 100 ms), and waits for it to exit. Errors:
// the terminal, the start or the reader failed (no event is sent for those).
std::expected<SteamCmdRun, std::string> run_steamcmd(const std::string& id, const std::filesystem::path& steamcmd,
                                                     const std::filesystem::path& install_dir,
                                                     const std::string& app_id, const CancelFlag& cancel);

// "SteamCMD a échoué (code N) — " followed by the recent lines and the last lines of
// SteamCMD's stderr.txt in `steamcmd_folder`/logs.
std::string failure_text(int exit_code, const SteamCmdProgress& progress, const std::filesystem::path& steamcmd_folder);

}  // namespace quorix::software
