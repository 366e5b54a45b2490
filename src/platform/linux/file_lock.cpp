/*
 * Takes an exclusive, non-waiting lock on a file, created if needed; the lock lasts as long as the
 * FileLock holding its descriptor.
 */
#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/files.hpp"
#include "platform/linux/files_at.hpp"

namespace quorix::platform {

struct FileLock::System {
  linux_files::Descriptor fd;
};

FileLock::FileLock(std::unique_ptr<System> system) : system_(std::move(system)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
// Closing the file's last descriptor frees the lock.
FileLock::~FileLock() = default;

// The 0600 mode applies only when the file is created; O_NOFOLLOW refuses a link at the name.
std::expected<FileLock, LockFailure> FileLock::try_take(const std::filesystem::path& path) {
  auto failure = [](int err) { return std::unexpected(LockFailure{false, files::system_error_text(err)}); };
  // O_NONBLOCK: a pipe planted at the name does not hold the open up; the type check refuses it.
  auto system = std::make_unique<System>(linux_files::Descriptor(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600)));
  if (system->fd.get() < 0) return failure(errno);
  struct stat st {};
  if (::fstat(system->fd.get(), &st) != 0) return failure(errno);
  if (!S_ISREG(st.st_mode)) return failure(EINVAL);
  // A file owned by another user is refused even when it can be opened.
  if (st.st_uid != ::geteuid()) return failure(EPERM);
  while (::flock(system->fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // The first field is true only when another holder has the lock, telling a busy lock from
    // other failures.
    if (errno == EWOULDBLOCK) return std::unexpected(LockFailure{true, files::system_error_text(errno)});
    return failure(errno);
  }
  return FileLock(std::move(system));
}

}  // namespace quorix::platform
