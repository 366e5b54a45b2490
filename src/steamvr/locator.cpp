/*
 * Picks the vrstartup.exe to launch from a fixed, ordered list of candidate paths, returning the
 * first that exists.
 */
#include "steamvr/locator.hpp"

#include <vector>

#include "core/env.hpp"

namespace quorix::steamvr {

namespace fs = std::filesystem;

std::optional<fs::path> locate_vrstartup() {
  const fs::path in_steamvr = fs::path("bin") / "win64" / "vrstartup.exe";
  std::vector<fs::path> candidates;
  // An unset or empty LOCALAPPDATA adds no candidate rather than a relative path.
  if (auto local = env::get("LOCALAPPDATA"); local && !local->empty())
    candidates.push_back(fs::path(*local) / "Quorix" / "SteamVR" / in_steamvr);
  for (const char* steam : {"C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"})
    candidates.push_back(fs::path(steam) / "steamapps" / "common" / "SteamVR" / in_steamvr);
  for (const auto& c : candidates) {
    std::error_code ec;
    // An error while checking counts as missing, so the search moves on to the next candidate.
    if (fs::exists(c, ec)) return c;
  }
  return std::nullopt;
}

}  // namespace quorix::steamvr
