/*
 * Computes the first PBKDF2-HMAC-SHA256 block by chaining HMACs of the password and XORing every
 * round's result into the output.
 */
#include "settings/pin_hash.hpp"

#include <string>

#include "platform/hmac.hpp"

namespace quorix::settings {

std::array<std::uint8_t, 32> pbkdf2_sha256(std::string_view password, std::string_view salt, std::uint32_t iterations) {
  std::string first(salt);
  first += std::string("\0\0\0\1", 4);  // block index 1, big-endian
  auto u = platform::hmac_sha256(password, first);
  auto out = u;
  // With iterations of 1 the loop is skipped and the output is the first HMAC alone.
  for (std::uint32_t i = 1; i < iterations; ++i) {
    u = platform::hmac_sha256(password, std::string_view(reinterpret_cast<const char*>(u.data()), u.size()));
    for (std::size_t b = 0; b < out.size(); ++b) out[b] ^= u[b];
  }
  return out;
}

}  // namespace quorix::settings
