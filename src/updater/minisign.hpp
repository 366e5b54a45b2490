#pragma once
// minisign's file formats, read with libsodium.
//
//   public-key file:  "untrusted comment: …" / Base64("Ed" ‖ key id[8] ‖ Ed25519 key[32])
//   signature file:   "untrusted comment: …" / Base64(algorithm[2] ‖ key id[8] ‖ signature[64])
//                     "trusted comment: <text>" / Base64(global signature[64])
//
// Algorithm "Ed" signs the file itself, "ED" its BLAKE2b-512 hash. The global signature
// signs the file signature followed by the trusted comment's text, so that the comment
// cannot be changed either.
#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace quorix::updater::minisign {

struct PublicKey {
  std::array<unsigned char, 8> key_id;
  std::array<unsigned char, 32> key;
};

// The key from the Base64 of a whole .pub file, or from its key line alone.
std::expected<PublicKey, std::string> parse_public_key(std::string_view b64);

}  // namespace quorix::updater::minisign
