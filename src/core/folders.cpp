/*
 * Builds per-user folders from an environment variable, falling back to HOME and then the current
 * directory; nothing is created here.
 */
#include "core/folders.hpp"

#include "core/env.hpp"

namespace quorix::folders {

namespace {
std::filesystem::path base(const char* primary) {
  if (auto v = env::get(primary)) return *v;
  if (auto home = env::get("HOME")) return *home;
  return ".";
}
}  // namespace

std::filesystem::path data_folder() { return base("APPDATA") / "Quorix"; }

std::filesystem::path games_folder() { return base("LOCALAPPDATA") / "Quorix" / "Games"; }

}  // namespace quorix::folders
