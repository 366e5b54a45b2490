/*
 * Fills the buffer from the kernel's random source, looping over partial reads and retrying on
 * interrupt; any other failure throws.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace quorix::platform::random {

void fill(void* buffer, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (size > 0) {
    ssize_t n = ::getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace quorix::platform::random
