/*
 * Computes SHA-256 digests through Windows CNG. One algorithm provider is opened on first use and
 * kept for the life of the process, and each Sha256 creates its own hash object from it. Data goes
 * in through update in any number of calls, and finish produces the 32-byte digest. Every failure
 * throws std::runtime_error.
 */
#include "platform/sha256.hpp"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <stdexcept>

namespace quorix::platform {

namespace {

// Opened once and shared: CNG algorithm handles are safe to use from several threads.
BCRYPT_ALG_HANDLE sha256_provider() {
  // A function-local static is initialised once even across threads; if the lambda throws, the
  // next call tries to open the provider again.
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      throw std::runtime_error("the SHA-256 provider cannot be opened");
    return h;
  }();
  return provider;
}

}  // namespace

// Keeps the CNG handle out of the header.
struct Sha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(sha256_provider(), &state_->hash, nullptr, 0, nullptr, 0, 0)))
    throw std::runtime_error("BCryptCreateHash failed");
}

Sha256::~Sha256() {
  if (state_->hash) ::BCryptDestroyHash(state_->hash);
}

void Sha256::update(std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 2^30 bytes per call, so each length fits ULONG.
    const auto piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!BCRYPT_SUCCESS(
            ::BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), piece, 0)))
      throw std::runtime_error("SHA-256 failed");
    bytes.remove_prefix(piece);
  }
}

std::array<std::uint8_t, 32> Sha256::finish() {
  // SHA-256 yields 32 bytes, and the buffer's size is passed as the exact length CNG must fill.
  std::array<std::uint8_t, 32> digest{};
  if (!BCRYPT_SUCCESS(::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
    throw std::runtime_error("SHA-256 failed");
  return digest;
}

}  // namespace quorix::platform
