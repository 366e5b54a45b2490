/*
 * Removes a folder and everything in it, or just a link given in its place, walking by descriptors
 * relative to each parent and never following a link into another tree.
 */
#include "platform/file_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/files.hpp"
#include "platform/linux/files_at.hpp"

namespace quorix::platform {

namespace {

using linux_files::Descriptor;

// Declared ahead because it and remove_contents call each other, once for each level.
int remove_entry(int parent, const char* name, unsigned char type);

// Empties the folder open as `folder`; 0 or an errno value. Each level holds one
// descriptor, so the depth is bounded by the process's descriptor limit.
int remove_contents(Descriptor folder) {
  DIR* listing = ::fdopendir(folder.get());
  if (!listing) return errno;
  // fdopendir now owns the descriptor and closedir will close it, so it is released here and not
  // closed twice.
  folder.release();
  int err = 0;
  while (err == 0) {
    // errno is reset so that a null readdir result can be told apart: the end of the listing
    // leaves it 0.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) {
      err = errno;
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    err = remove_entry(::dirfd(listing), entry->d_name, entry->d_type);
  }
  ::closedir(listing);
  return err;
}

int remove_entry(int parent, const char* name, unsigned char type) {
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    // Anything not a folder, links included, is treated as a file and unlinked, not followed.
    type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
  }
  if (type != DT_DIR) return ::unlinkat(parent, name, 0) == 0 ? 0 : errno;
  // O_NOFOLLOW: a folder swapped for a link since it was listed is not entered.
  Descriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return errno;
  if (const int err = remove_contents(std::move(folder))) return err;
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

std::expected<void, std::string> remove_tree(const std::filesystem::path& path) {
  auto failure = [](int err) { return std::unexpected(files::system_error_text(err)); };
  auto target = path.lexically_normal();
  // A trailing slash leaves no file name: a/b/ becomes a/b, while / stays without one and is
  // refused below.
  if (!target.has_filename()) target = target.parent_path();
  if (target.empty()) return failure(ENOENT);
  const auto name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return failure(EINVAL);
  const auto parent = target.parent_path();

  Descriptor folder(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return failure(errno);
  struct stat st {};
  if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failure(errno);
  // A plain file is refused; a link is removed itself.
  if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return failure(ENOTDIR);
  if (const int err = remove_entry(folder.get(), name.c_str(), S_ISLNK(st.st_mode) ? DT_LNK : DT_DIR))
    return failure(err);
  return {};
}

}  // namespace quorix::platform
