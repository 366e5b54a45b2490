/*
 * Fills a buffer with bytes from the system's preferred random generator, throwing
 * std::runtime_error when any call fails.
 */
#include "platform/random.hpp"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace quorix::platform::random {

void fill(void* buffer, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (size > 0) {
    // At most 2^30 bytes per call, so the length fits the ULONG the call takes; a 3 GiB request
    // takes three calls.
    const auto chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      throw std::runtime_error("BCryptGenRandom failed");
    p += chunk;
    size -= chunk;
  }
}

}  // namespace quorix::platform::random
