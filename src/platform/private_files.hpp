#pragma once
// Folders and files that no other user can reach: where downloads land and installers run
// from. The launcher runs as administrator, so a name another user could prepare in
// advance (a link, a folder of theirs) must never be written through or run from.
//
// A private folder is a real folder, not a link, owned by this process's user. On Linux it
// also gives no write permission to group or others, and ends up with mode 0700. On
// Windows, where the user's %TEMP% is private already, ownership is the token's user or
// its default owner (the Administrators group for an elevated token).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorix::platform {

inline constexpr const char* not_private_folder =
    "Dossier refusé (lien, autre propriétaire ou modifiable par d'autres) : ";  // + path

// Creates the folder when it is missing (its parent must exist), without following a link
// at its name, and checks that it is private; not_private_folder + path when it is not.
std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder);

// A new private folder in the parent, named `prefix` followed by random characters.
std::expected<std::filesystem::path, std::string> make_private_folder(const std::filesystem::path& parent,
                                                                      std::string_view prefix);

// A file created exclusively under a name `prefix` followed by random characters: what
// already has that name (a file or a link) is never opened, another name is tried. Only its
// owner may read or write it. Dropped without keep_as, it is removed.
class NewFile {
 public:
  static std::expected<NewFile, std::string> create(const std::filesystem::path& folder, std::string_view prefix);
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&&) = delete;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();

  const std::filesystem::path& path() const { return path_; }
  std::expected<void, std::string> write(std::string_view bytes);

  // Closes the file, lets its owner run it when asked (nobody else may write it), and
  // renames it to `final_path` in the same folder. What had that name is replaced: a link
  // there is replaced, never followed.
  std::expected<void, std::string> keep_as(const std::filesystem::path& final_path, bool executable);

  // Closes the file (on the first call), lets everyone read it (on Linux), and renames it
  // to `final_path` in the same folder only if nothing has that name: false, the file
  // still ours and unnamed, when something has. What has the name is never replaced, so
  // another name can be tried on the next call.
  std::expected<bool, std::string> keep_if_free(const std::filesystem::path& final_path);

 private:
  NewFile(std::filesystem::path path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}
  std::filesystem::path path_;
  std::intptr_t handle_;
  bool kept_ = false;
};

}  // namespace quorix::platform
