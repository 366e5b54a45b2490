#pragma once
// SteamCMD itself: downloaded and unpacked into the launcher's data folder once, run once
// to finish installing itself, and once more to load Steam's application metadata. Empty
// marker files remember the two runs.
#include <expected>
#include <filesystem>
#include <string>

#include "software/cancellation.hpp"

namespace quorix::software {

// Quorix/steamcmd in the data folder.
std::filesystem::path steamcmd_folder();
inline constexpr const char* initialized_marker = ".initialized";
inline constexpr const char* app_info_marker = ".app_info_loaded";

// Valve's SteamCMD archive for Windows: QUORIX_STEAMCMD_URL, else Valve's public address.
std::string steamcmd_archive_url();

// Makes SteamCMD ready in `folder`: downloads and unpacks it when steamcmd.exe is missing,
// then runs each missing preparation step and writes its marker. A step's own result is
// ignored; a cancelled step writes no marker. Errors: the download's text, the folder's,
// messages::steamcmd_unpack_failed or messages::steamcmd_missing.
std::expected<void, std::string> provide_steamcmd(const std::string& id, const std::filesystem::path& folder,
                                                  const CancelFlag& cancel);

// The next attempt prepares SteamCMD again (its configuration was found missing).
void forget_preparation(const std::filesystem::path& folder);

}  // namespace quorix::software
