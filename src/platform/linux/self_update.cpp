#include "platform/self_update.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "base/files.hpp"

namespace quorix::platform {

const char* update_package_platform() { return "linux-x86_64"; }

// One exchange of the two folders: the staging path then holds the previous tree.
std::expected<void, std::string> install_update_tree(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return {};
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return std::unexpected(files::system_error_text(err));

  // File systems without RENAME_EXCHANGE: two renames through a third name, undone when
  // the second fails, so that `b` lacks a tree only between them.
  auto aside = b;
  aside += ".exchange";
  if (::rename(b.c_str(), aside.c_str()) != 0) return std::unexpected(files::system_error_text(errno));
  if (::rename(a.c_str(), b.c_str()) != 0) {
    const int second = errno;
    ::rename(aside.c_str(), b.c_str());
    return std::unexpected(files::system_error_text(second));
  }
  if (::rename(aside.c_str(), a.c_str()) != 0) return std::unexpected(files::system_error_text(errno));
  return {};
}

}  // namespace quorix::platform
