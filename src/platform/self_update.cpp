/*
 * Finds and removes the backup folders that an update left beside the install root; they are named
 * from the root's own folder name.
 */
#include "platform/self_update.hpp"

#include <system_error>
#include <vector>

#include "base/log.hpp"
#include "platform/file_tree.hpp"
#include "platform/unique_files.hpp"

namespace quorix::platform {

namespace fs = std::filesystem;

namespace {

// UTF-8 on both systems, as unique_files builds its names.
std::string utf8(const fs::path& path) {
  // u8string yields char8_t, and copying it into std::string keeps the bytes as they are.
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string utf8_name(const fs::path& path) { return utf8(path.filename()); }

fs::path folder_of(const fs::path& root) {
  // "/opt/app/" stays "/opt/app/" after normalising and has no filename, so parent_path gives
  // "/opt/app", whose name is "app".
  auto path = root.lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  return path;
}

}  // namespace

std::string previous_tree_prefix(const fs::path& root) { return "." + utf8_name(folder_of(root)) + "-previous-"; }

void remove_update_leftovers(const fs::path& root) {
  const auto folder = folder_of(root);
  // A root such as "/" or an empty path has no name to build a prefix from, so nothing is
  // searched.
  if (folder.empty() || !folder.has_filename()) return;
  const auto prefix = previous_tree_prefix(folder);
  std::vector<fs::path> leftovers;
  std::error_code ec;
  // Matches are collected first and removed only after the scan. An error while listing ends the
  // scan, and what was found so far is still removed.
  for (fs::directory_iterator it(folder.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type;
    // symlink_status: a link with our name is judged as a link, never as its target.
    if (!is_unique_name(utf8_name(it->path()), prefix, "") || it->is_symlink(type) || !it->is_directory(type)) continue;
    leftovers.push_back(it->path());
  }
  for (const auto& leftover : leftovers) {
    if (auto removed = remove_tree(leftover); !removed)
      log::line("ancienne version non supprimée (nouvel essai au prochain démarrage) : " + utf8(leftover) + " : " +
                removed.error());
    else
      log::line("ancienne version supprimée : " + utf8(leftover));
  }
}

}  // namespace quorix::platform
