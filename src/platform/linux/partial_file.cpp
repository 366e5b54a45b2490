#include "platform/partial_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/descriptor.hpp"
#include "platform/linux/files_at.hpp"

namespace quorix::platform {

namespace {

std::unexpected<std::string> system_failure(int err) { return std::unexpected(std::system_category().message(err)); }

// O_NONBLOCK: a FIFO planted at the name must not hold the open.
constexpr int open_flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

}  // namespace

std::expected<PartialFile, std::string> PartialFile::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), open_flags);
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), open_flags | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    if (errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == EEXIST)
      return std::unexpected(not_partial_file + path.string());
    return system_failure(errno);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return system_failure(err);
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
    ::close(fd);
    return std::unexpected(not_partial_file + path.string());
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    return system_failure(err);
  }
  return PartialFile(path, fd, static_cast<std::uint64_t>(st.st_size));
}

PartialFile::PartialFile(PartialFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_), size_(other.size_) {
  other.handle_ = -1;
}

PartialFile::~PartialFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::expected<void, std::string> PartialFile::append(std::string_view bytes) {
  auto written = write_all(static_cast<int>(handle_), bytes);
  if (written) size_ += bytes.size();
  return written;
}

std::expected<void, std::string> PartialFile::restart() {
  if (::ftruncate(static_cast<int>(handle_), 0) != 0) return system_failure(errno);
  size_ = 0;
  return {};
}

std::expected<void, std::string> PartialFile::keep_as(const std::filesystem::path& final_path, bool executable) {
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  if (auto kept = linux_files::close_and_rename(fd, path_, final_path, executable); !kept)
    return system_failure(kept.error());
  return {};
}

}  // namespace quorix::platform
