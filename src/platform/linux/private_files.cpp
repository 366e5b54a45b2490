#include "platform/private_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/descriptor.hpp"
#include "platform/linux/files_at.hpp"
#include "platform/random.hpp"

namespace quorix::platform {

namespace {

constexpr int name_attempts = 100;

std::unexpected<std::string> system_failure(int err) { return std::unexpected(std::system_category().message(err)); }

std::string random_name(std::string_view prefix) {
  unsigned char bytes[8];
  random::fill(bytes, sizeof bytes);
  std::string name(prefix);
  for (unsigned char b : bytes) {
    name.push_back("0123456789abcdef"[b >> 4]);
    name.push_back("0123456789abcdef"[b & 15]);
  }
  return name;
}

}  // namespace

std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return system_failure(errno);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return std::unexpected(not_private_folder + folder.string());
    return system_failure(errno);
  }
  struct stat st {};
  int err = ::fstat(fd, &st) == 0 ? 0 : errno;
  const bool ours = err == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
  // Nobody else could write in a folder of ours without group or other write permission:
  // closing it to readers as well loses nothing.
  if (ours && (st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) err = errno;
  ::close(fd);
  if (err != 0) return system_failure(err);
  if (!ours) return std::unexpected(not_private_folder + folder.string());
  return {};
}

std::expected<std::filesystem::path, std::string> make_private_folder(const std::filesystem::path& parent,
                                                                      std::string_view prefix) {
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const auto folder = parent / random_name(prefix);
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return system_failure(errno);
  }
  return system_failure(EEXIST);
}

std::expected<NewFile, std::string> NewFile::create(const std::filesystem::path& folder, std::string_view prefix) {
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    auto path = folder / random_name(prefix);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return NewFile(std::move(path), fd);
    if (errno != EEXIST) return system_failure(errno);
  }
  return system_failure(EEXIST);
}

NewFile::NewFile(NewFile&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_), kept_(other.kept_) {
  other.handle_ = -1;
  other.kept_ = true;
}

NewFile::~NewFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  if (!kept_) ::unlink(path_.c_str());
}

std::expected<void, std::string> NewFile::write(std::string_view bytes) {
  return write_all(static_cast<int>(handle_), bytes);
}

std::expected<void, std::string> NewFile::keep_as(const std::filesystem::path& final_path, bool executable) {
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  if (auto kept = linux_files::close_and_rename(fd, path_, final_path, executable); !kept)
    return system_failure(kept.error());
  kept_ = true;
  return {};
}

std::expected<bool, std::string> NewFile::keep_if_free(const std::filesystem::path& final_path) {
  if (handle_ >= 0) {
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    if (::fchmod(fd, 0644) != 0) {
      const int err = errno;
      ::close(fd);
      return system_failure(err);
    }
    if (::close(fd) != 0) return system_failure(errno);
  }
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) == 0) {
    kept_ = true;
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return system_failure(errno);
  // A file system without the no-replace rename: a hard link is just as exclusive.
  if (::link(path_.c_str(), final_path.c_str()) != 0) {
    if (errno == EEXIST) return false;
    return system_failure(errno);
  }
  ::unlink(path_.c_str());
  kept_ = true;
  return true;
}

}  // namespace quorix::platform
