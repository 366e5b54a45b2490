#include "platform/swap_folders.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <system_error>

namespace quorix::platform {

// Renames never follow a link at either name: a link planted at `installed` is exchanged
// as a link, and the caller's removal of the old content then takes only the link away.
std::expected<void, std::string> exchange_folders(const std::filesystem::path& staged,
                                                  const std::filesystem::path& installed) {
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) != 0)
    return std::unexpected(std::system_category().message(errno));
  return {};
}

}  // namespace quorix::platform
