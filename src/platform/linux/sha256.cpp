/*
 * Hashes bytes with libsodium's SHA-256: the constructor readies the library and a state kept
 * behind a pointer, update adds bytes in any number of pieces, and finish writes the 32-byte
 * digest.
 */
#include "platform/sha256.hpp"

#include <sodium.h>

namespace quorix::platform {

struct Sha256::State {
  crypto_hash_sha256_state hash;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  // A function-local static runs sodium_init once per process, even with several threads; its
  // result is not checked.
  static const int sodium_ready = sodium_init();
  (void)sodium_ready;
  crypto_hash_sha256_init(&state_->hash);
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  crypto_hash_sha256_update(&state_->hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::array<std::uint8_t, 32> Sha256::finish() {
  static_assert(crypto_hash_sha256_BYTES == 32);
  std::array<std::uint8_t, 32> digest{};
  crypto_hash_sha256_final(&state_->hash, digest.data());
  return digest;
}

}  // namespace quorix::platform
