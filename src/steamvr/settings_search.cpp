#include "steamvr/settings_search.hpp"

#include "core/env.hpp"

namespace quorix::steamvr {

namespace fs = std::filesystem;

std::optional<fs::path> find_settings_file() {
  std::error_code ec;
  if (auto local = env::get("LOCALAPPDATA"); local && !local->empty()) {
    const fs::path config = fs::path(*local) / "openvr" / "config";
    if (fs::is_directory(config, ec)) return config / "steamvr.vrsettings";
  }
  for (const char* steam : {"C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"}) {
    const fs::path file = fs::path(steam) / "config" / "steamvr.vrsettings";
    if (fs::is_regular_file(file, ec)) return file;
  }
  return std::nullopt;
}

}  // namespace quorix::steamvr
