/*
 * Computes HMAC-SHA256 through Windows CNG and compares byte strings without an early exit. The
 * algorithm provider is opened on first use and kept for the process; each hmac_sha256 call makes
 * its own hash object keyed with the given key, feeds the data, finishes into a 32-byte array and
 * destroys the object, throwing on any failure.
 */
#include "platform/hmac.hpp"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <stdexcept>

namespace quorix::platform {

namespace {

// The provider is opened once and shared: CNG algorithm handles are safe to use from
// several threads.
BCRYPT_ALG_HANDLE hmac_provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!BCRYPT_SUCCESS(
            ::BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
      throw std::runtime_error("the HMAC-SHA256 provider cannot be opened");
    return h;
  }();
  return provider;
}

PUCHAR bytes_of(std::string_view s) { return reinterpret_cast<PUCHAR>(const_cast<char*>(s.data())); }

}  // namespace

std::array<std::uint8_t, 32> hmac_sha256(std::string_view key, std::string_view data) {
  std::array<std::uint8_t, 32> mac{};
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(
          ::BCryptCreateHash(hmac_provider(), &hash, nullptr, 0, bytes_of(key), static_cast<ULONG>(key.size()), 0)))
    throw std::runtime_error("BCryptCreateHash failed");
  const bool ok = BCRYPT_SUCCESS(::BCryptHashData(hash, bytes_of(data), static_cast<ULONG>(data.size()), 0)) &&
                  BCRYPT_SUCCESS(::BCryptFinishHash(hash, mac.data(), static_cast<ULONG>(mac.size()), 0));
  ::BCryptDestroyHash(hash);
  if (!ok) throw std::runtime_error("HMAC-SHA256 failed");
  return mac;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  volatile unsigned char difference = 0;
  // Every byte is visited whatever the differences, and volatile keeps the loop from being cut
  // short; only unequal lengths end it sooner.
  for (std::size_t i = 0; i < a.size(); ++i) difference = difference | (a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace quorix::platform
