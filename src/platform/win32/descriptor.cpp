/*
 * Writes a whole byte string to a C runtime descriptor, looping because _write may take fewer
 * bytes than asked.
 */
#include "platform/descriptor.hpp"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace quorix::platform {

std::expected<void, std::string> write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    // Each chunk is capped at 1u << 30 bytes, so the count _write returns in an int stays
    // positive.
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int n = ::_write(descriptor, bytes.data(), chunk);
    if (n < 0) return std::unexpected(std::generic_category().message(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace quorix::platform
