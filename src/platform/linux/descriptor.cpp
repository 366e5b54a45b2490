/*
 * Writes a whole buffer to a descriptor, looping over short writes and retrying calls that a
 * signal interrupted.
 */
#include "platform/descriptor.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quorix::platform {

std::expected<void, std::string> write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::system_category().message(errno));
    }
    // A short write leaves the rest for the next round.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace quorix::platform
