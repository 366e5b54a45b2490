/*
 * Computes HMAC-SHA-256 with libsodium, and compares strings without the time depending on where
 * they differ.
 */
#include "platform/hmac.hpp"

#include <sodium.h>

namespace quorix::platform {

std::array<std::uint8_t, 32> hmac_sha256(std::string_view key, std::string_view data) {
  // Initialised once, on the first call, by a static local.
  static const int sodium_ready = sodium_init();
  (void)sodium_ready;
  static_assert(crypto_auth_hmacsha256_BYTES == 32);
  std::array<std::uint8_t, 32> mac{};
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  return mac;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // Strings of unequal length compare unequal at once; only equal lengths reach the timed
  // comparison.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quorix::platform
