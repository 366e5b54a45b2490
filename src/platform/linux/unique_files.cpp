/*
 * Creates files and folders under fresh names without ever taking over an existing entry. Each
 * name from unique_name is created exclusively, relative to a folder opened once; a clash draws
 * another name, up to eight times before EEXIST is returned. The platform calls turn errno into
 * the system's error text, and close_and_rename moves a finished file into place.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/files.hpp"
#include "platform/linux/files_at.hpp"
#include "platform/unique_files.hpp"

namespace quorix::platform {

namespace {
// Each clash draws 64 fresh random bits: even a second one means that someone is guessing.
constexpr int attempts = 8;
}  // namespace

namespace linux_files {

// The descriptor is closed on every path, a failed fchmod included, and the errno of the first
// failing step is returned; rename replaces an existing file at `to` in one step.
std::expected<void, int> close_and_rename(int fd, const std::filesystem::path& from, const std::filesystem::path& to,
                                          bool executable) {
  if (executable && ::fchmod(fd, 0700) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(err);
  }
  if (::close(fd) != 0) return std::unexpected(errno);
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(errno);
  return {};
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<Created, int> create_unique_at(int folder, std::string_view prefix, std::string_view suffix,
                                             mode_t mode) {
  for (int i = 0; i < attempts; ++i) {
    auto name = unique_name(prefix, suffix);
    // O_CREAT with O_EXCL succeeds only for a new name, so an entry there beforehand, a link
    // included, is never opened; the umask still narrows mode.
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return Created{Descriptor(fd), std::move(name)};
    // Only a clash is retried; any other error ends the attempts at once.
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

}  // namespace linux_files

std::expected<UniqueFile, std::string> create_unique_file(const std::filesystem::path& folder, std::string_view prefix,
                                                          std::string_view suffix) {
  // Opening the folder once makes every attempt land in the same folder, even if its path is
  // renamed meanwhile.
  linux_files::Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return std::unexpected(files::system_error_text(errno));
  auto created = linux_files::create_unique_at(dir.get(), prefix, suffix, 0600);
  if (!created) return std::unexpected(files::system_error_text(created.error()));
  // release takes the descriptor out of the guard, so it stays open in the returned UniqueFile.
  return UniqueFile{folder / created->name, created->descriptor.release()};
}

std::expected<std::filesystem::path, std::string> create_unique_folder(const std::filesystem::path& folder,
                                                                       std::string_view prefix) {
  linux_files::Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return std::unexpected(files::system_error_text(errno));
  for (int i = 0; i < attempts; ++i) {
    auto name = unique_name(prefix, "");
    // mkdirat never follows a link at the name: an existing entry of any kind is a clash.
    if (::mkdirat(dir.get(), name.c_str(), 0700) == 0) return folder / name;
    if (errno != EEXIST) return std::unexpected(files::system_error_text(errno));
  }
  return std::unexpected(files::system_error_text(EEXIST));
}

std::expected<void, std::string> close_file(int descriptor) {
  if (::close(descriptor) != 0) return std::unexpected(files::system_error_text(errno));
  return {};
}

}  // namespace quorix::platform
