/*
 * Builds a version-4 UUID from 16 random bytes. It forces the version and variant bits,
 * hex-encodes the bytes and hyphenates them in 8-4-4-4-12 groups.
 */
#include "core/uuid.hpp"

#include <cstdint>

#include "base/text.hpp"
#include "platform/random.hpp"

namespace quorix {

std::string uuid_v4() {
  std::uint8_t b[16];
  platform::random::fill(b, sizeof b);
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  const std::string hex = text::to_hex(b, sizeof b);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace quorix
