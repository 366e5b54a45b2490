#pragma once
// Staging folders: an archive is unpacked beside the folder it is for, under a hidden name
// ".<folder>.staging-<16 hex digits>", and takes that folder's place only once whole. A
// crash in between leaves the staging folder behind; it holds a whole game at worst, so
// the next install in that place removes it.
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::software {

// A staging folder of a running install. Until it is dropped, no clean-up removes it,
// whichever install runs the clean-up.
class StagingFolder {
 public:
  // A new folder beside `folder`, open to its owner only.
  static std::expected<StagingFolder, std::string> create(const std::filesystem::path& folder);
  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder& operator=(StagingFolder&&) = delete;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  // Forgets the folder as live; whatever is still at its path stays there.
  ~StagingFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// True for a name that StagingFolder::create makes for some folder.
bool is_staging_name(const std::string& name);

// Removes, in `parent`, every real folder with a staging name that no running install
// holds. A link with such a name is left alone, and nothing is ever removed through a link:
// we never made either. A folder that cannot be removed is named on standard error.
void remove_leftover_staging(const std::filesystem::path& parent);

}  // namespace quorix::software
