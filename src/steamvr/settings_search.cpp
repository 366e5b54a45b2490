/*
 * Prefers the per-user OpenVR config folder, returning its settings path even when the file is
 * absent, then tries two fixed Steam folders in order for a file that exists.
 */
#include "steamvr/settings_search.hpp"

#include "steamvr/openvr_files.hpp"

namespace quorix::steamvr {

namespace fs = std::filesystem;

std::optional<fs::path> find_settings_file() {
  std::error_code ec;
  if (auto folders = openvr_folders(); folders && fs::is_directory(folders->config, ec))
    return folders->settings_file();
  for (const char* steam : {"C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"}) {
    const fs::path file = fs::path(steam) / "config" / "steamvr.vrsettings";
    if (fs::is_regular_file(file, ec)) return file;
  }
  return std::nullopt;
}

}  // namespace quorix::steamvr
