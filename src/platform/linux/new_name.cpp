#include "platform/new_name.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "base/files.hpp"

namespace quorix::platform {

std::expected<bool, std::string> rename_to_new_name(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err == EEXIST) return false;
  if (err != EINVAL && err != ENOSYS) return std::unexpected(files::system_error_text(err));
  // A file system without the no-replace flag: a hard link is just as exclusive.
  if (::link(from.c_str(), to.c_str()) != 0) {
    err = errno;
    if (err == EEXIST) return false;
    return std::unexpected(files::system_error_text(err));
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace quorix::platform
