#include "platform/replace_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/files.hpp"
#include "platform/linux/files_at.hpp"

namespace quorix::platform {

namespace {

using linux_files::Descriptor;

std::unexpected<std::string> failure(int err) { return std::unexpected(files::system_error_text(err)); }

// Leftovers of replacements that a crash interrupted; best effort, errors are ignored.
void remove_stale_replacements(int folder) {
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
  if (!listing) {
    if (copy >= 0) ::close(copy);
    return;
  }
  const auto stale_before = std::time(nullptr) - std::chrono::seconds(replacement_stale_after).count();
  while (const dirent* entry = ::readdir(listing)) {
    if (!is_replacement_name(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_mtime < stale_before) ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(listing);
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    off += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return failure(errno);
  return {};
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes) {
  const auto parent = path.parent_path();
  const auto name = path.filename().string();
  // Every step is relative to this one opening, so a folder swapped meanwhile changes nothing.
  Descriptor folder(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return failure(errno);
  remove_stale_replacements(folder.get());

  auto created = linux_files::create_unique_at(folder.get(), replacement_prefix(name), "", 0644);
  if (!created) return failure(created.error());
  const auto& tmp = created->name;
  auto written = write_all(created->descriptor.get(), bytes);
  if (written && ::close(created->descriptor.release()) != 0) written = failure(errno);
  // renameat replaces a link at the target's name itself, never what it points to.
  if (written && ::renameat(folder.get(), tmp.c_str(), folder.get(), name.c_str()) != 0) written = failure(errno);
  if (!written) {
    ::unlinkat(folder.get(), tmp.c_str(), 0);
    return written;
  }
  // The rename itself reaches the disk only with the folder (EINVAL: a file system that
  // cannot flush folders).
  if (::fsync(folder.get()) != 0 && errno != EINVAL) return failure(errno);
  return {};
}

}  // namespace quorix::platform
