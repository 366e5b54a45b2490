#include "software/staging.hpp"

#include <mutex>
#include <set>
#include <vector>

#include "base/log.hpp"
#include "platform/file_tree.hpp"
#include "platform/unique_files.hpp"

namespace quorix::software {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view staging_mark = ".staging-";

// The staging folders of running installs. Creation and the clean-up's choice of what to
// remove both happen under the lock, so a folder is never seen before it is known as live.
struct LiveFolders {
  std::mutex lock;
  std::set<fs::path> paths;
};

LiveFolders& live() {
  static LiveFolders folders;
  return folders;
}

std::string prefix_for(const std::string& folder_name) { return "." + folder_name + std::string(staging_mark); }

}  // namespace

bool is_staging_name(const std::string& name) {
  if (!name.starts_with('.')) return false;
  const auto mark = name.rfind(staging_mark);
  if (mark == std::string::npos || mark <= 1) return false;
  return platform::is_unique_name(name, prefix_for(name.substr(1, mark - 1)), "");
}

std::expected<StagingFolder, std::string> StagingFolder::create(const fs::path& folder) {
  std::lock_guard guard(live().lock);
  auto made = platform::create_unique_folder(folder.parent_path(), prefix_for(folder.filename().string()));
  if (!made) return std::unexpected(made.error());
  live().paths.insert(made->lexically_normal());
  return StagingFolder(*made);
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

StagingFolder::~StagingFolder() {
  if (path_.empty()) return;
  std::lock_guard guard(live().lock);
  live().paths.erase(path_.lexically_normal());
}

void remove_leftover_staging(const fs::path& parent) {
  std::vector<fs::path> leftovers;
  {
    std::lock_guard guard(live().lock);
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type;
      // symlink_status: a link named like a staging folder is judged as a link, never as its target.
      if (!is_staging_name(it->path().filename().string()) || !it->is_directory(type) || it->is_symlink(type)) continue;
      if (!live().paths.contains(it->path().lexically_normal())) leftovers.push_back(it->path());
    }
  }
  for (const auto& folder : leftovers) {
    if (auto removed = platform::remove_tree(folder); !removed)
      log::line("dossier de mise à jour interrompue non supprimé : " + folder.string() + " : " + removed.error());
    else
      log::line("dossier de mise à jour interrompue supprimé : " + folder.string());
  }
}

}  // namespace quorix::software
