#include "platform/plain_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/files.hpp"
#include "platform/linux/files_at.hpp"

namespace quorix::platform {

namespace {

using linux_files::Descriptor;

// O_NONBLOCK: opening a pipe planted at the name returns at once instead of waiting for a
// writer; the type check below then refuses it.
std::expected<Descriptor, int> open_plain(const std::filesystem::path& path, struct stat& st) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(errno);
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
  if (S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);
  if (!S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
  return fd;
}

// Bytes read into `sink`, chunk by chunk, until the end; 0 or an errno value.
template <class Sink>
int read_all(int fd, Sink&& sink) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (const int err = sink(buffer, static_cast<std::size_t>(n))) return err;
  }
}

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_plain_file(const std::filesystem::path& path,
                                                                      std::size_t max_bytes) {
  struct stat st {};
  auto fd = open_plain(path, st);
  if (!fd) return std::unexpected(files::system_error_text(fd.error()));
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return std::unexpected(files::system_error_text(EFBIG));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  // The file may grow while it is read: the bound holds for what is read, not only for the size seen first.
  const int err = read_all(fd->get(), [&](const char* data, std::size_t n) {
    if (n > max_bytes - bytes.size()) return EFBIG;
    bytes.insert(bytes.end(), data, data + n);
    return 0;
  });
  if (err) return std::unexpected(files::system_error_text(err));
  return bytes;
}

std::expected<void, CopyFailure> copy_plain_file(const std::filesystem::path& source,
                                                 const std::filesystem::path& target) {
  auto failure = [](int err) { return std::unexpected(CopyFailure{err == EEXIST, files::system_error_text(err)}); };
  struct stat st {};
  auto in = open_plain(source, st);
  if (!in) return failure(in.error() == EEXIST ? EIO : in.error());
  Descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.get() < 0) return failure(errno);
  int err = read_all(in->get(), [&](const char* data, std::size_t n) { return write_all(out.get(), data, n); });
  if (!err && ::close(out.release()) != 0) err = errno;
  if (err) {
    // The file is ours since the exclusive creation: removing its name cannot hit another's.
    ::unlink(target.c_str());
    return failure(err == EEXIST ? EIO : err);
  }
  return {};
}

}  // namespace quorix::platform
