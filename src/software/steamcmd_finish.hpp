#pragma once
// What follows a successful SteamCMD download: an optional set-up program or
// redistributable, and for SteamVR what it needs to run without Steam.
#include <filesystem>

#include "software/steamcmd.hpp"

namespace quorix::software {

// Microsoft's Visual C++ 2013 x64 runtime: QUORIX_VCREDIST_2013_URL, else Microsoft's address.
std::string vcredist_2013_url();

// Failures are ignored: the application is installed already.
void run_post_install(const SteamCmdRequest& request, const std::filesystem::path& install_dir);
void complete_steamvr(const std::string& id, const std::filesystem::path& install_dir,
                      const std::filesystem::path& steamcmd_folder);

}  // namespace quorix::software
