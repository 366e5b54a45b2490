/*
 * Verifies a file against a minisign signature with libsodium. The public key comes either as the
 * base64 key line or as base64 of a whole .pub text. The .minisig text gives an algorithm, key id,
 * file signature, trusted comment and global signature. verify_minisign checks the key id, then
 * the file signature over the raw file or its BLAKE2b-512 hash, then the global signature over the
 * file signature followed by the trusted comment. Only after all three pass does it return the
 * trusted comment, which install then compares with the offered version.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "base/text.hpp"
#include "platform/mapped_file.hpp"
#include "updater/messages.hpp"
#include "updater/updater.hpp"

namespace quorix::updater {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";
constexpr std::string_view key_algorithm = "Ed";
constexpr std::string_view plain_algorithm = "Ed";   // Ed25519 over the file
constexpr std::string_view hashed_algorithm = "ED";  // Ed25519 over BLAKE2b-512 of the file

std::optional<std::vector<unsigned char>> base64_decode(std::string_view b64) {
  b64 = text::trim(b64);
  // Every 4 base64 characters give at most 3 bytes; the 3 spare bytes cover input whose length is
  // not a multiple of 4.
  std::vector<unsigned char> out(b64.size() / 4 * 3 + 3);
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), b64.data(), b64.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != b64.data() + b64.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

struct Signature {
  std::string_view algorithm;
  std::array<unsigned char, 8> key_id;
  std::array<unsigned char, crypto_sign_BYTES> signature;
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature;
};

std::optional<Signature> parse_signature(std::string_view file_text) {
  const auto lines = text::split_lines(file_text);
  if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix))
    return std::nullopt;
  auto main = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // The signature line holds 2 algorithm bytes, 8 key id bytes and crypto_sign_BYTES (64)
  // signature bytes, 74 in all. The global line holds the 64 bytes alone.
  if (!main || main->size() != 2 + 8 + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES)
    return std::nullopt;
  Signature s;
  const std::string_view algorithm(reinterpret_cast<const char*>(main->data()), 2);
  if (algorithm == plain_algorithm) s.algorithm = plain_algorithm;
  else if (algorithm == hashed_algorithm) s.algorithm = hashed_algorithm;
  else return std::nullopt;
  std::memcpy(s.key_id.data(), main->data() + 2, 8);
  std::memcpy(s.signature.data(), main->data() + 10, crypto_sign_BYTES);
  // The trusted comment is kept without its prefix, and the global signature is checked over
  // exactly these bytes.
  s.trusted_comment = lines[2].substr(trusted_prefix.size());
  std::memcpy(s.global_signature.data(), global->data(), crypto_sign_BYTES);
  return s;
}

std::unexpected<std::string> read_error(const std::string& detail) {
  return std::unexpected(messages::cannot_read_package + detail);
}

// The file is mapped rather than read: Ed25519 over the file itself needs it whole at once.
bool file_signed(std::span<const unsigned char> file, const Signature& s, const minisign::PublicKey& key) {
  if (s.algorithm == plain_algorithm)
    return crypto_sign_verify_detached(s.signature.data(), file.data(), file.size(), key.key.data()) == 0;
  // crypto_generichash_BYTES_MAX is 64, so this is the BLAKE2b-512 digest the hashed variant
  // signs.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash;
  crypto_generichash(hash.data(), hash.size(), file.data(), file.size(), nullptr, 0);
  return crypto_sign_verify_detached(s.signature.data(), hash.data(), hash.size(), key.key.data()) == 0;
}

}  // namespace

namespace minisign {

std::expected<PublicKey, std::string> parse_public_key(std::string_view b64) {
  // sodium_init must run before any other libsodium call; it returns 1 when it has already run,
  // which passes this test.
  if (sodium_init() < 0) return std::unexpected(messages::bad_public_key);
  auto decoded = base64_decode(b64);
  if (!decoded) return std::unexpected(messages::bad_public_key);
  std::optional<std::vector<unsigned char>> key_line;
  const std::string_view as_text(reinterpret_cast<const char*>(decoded->data()), decoded->size());
  // A decoded text starting with the untrusted comment prefix is a whole .pub file, whose second
  // line is the base64 key line. Otherwise the decoded bytes are taken as the key line itself.
  if (as_text.starts_with(untrusted_prefix)) {
    const auto lines = text::split_lines(as_text);
    if (lines.size() >= 2) key_line = base64_decode(lines[1]);
  } else {
    key_line = std::move(decoded);
  }
  // A key line is 2 algorithm bytes, 8 key id bytes and crypto_sign_PUBLICKEYBYTES (32) key bytes;
  // only the plain algorithm is accepted for keys.
  if (!key_line || key_line->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES ||
      std::string_view(reinterpret_cast<const char*>(key_line->data()), 2) != key_algorithm)
    return std::unexpected(messages::bad_public_key);
  PublicKey key;
  std::memcpy(key.key_id.data(), key_line->data() + 2, 8);
  std::memcpy(key.key.data(), key_line->data() + 10, crypto_sign_PUBLICKEYBYTES);
  return key;
}

}  // namespace minisign

std::expected<std::string, std::string> verify_minisign(const std::filesystem::path& file,
                                                        std::string_view signature_file_text,
                                                        std::string_view public_key_b64) {
  auto key = minisign::parse_public_key(public_key_b64);
  if (!key) return std::unexpected(key.error());
  if (text::trim(signature_file_text).empty()) return std::unexpected(messages::unsigned_update);
  auto signature = parse_signature(signature_file_text);
  if (!signature) return std::unexpected(messages::bad_signature);
  // sodium_memcmp compares the key ids in constant time; any mismatch stops before the package is
  // read.
  if (sodium_memcmp(signature->key_id.data(), key->key_id.data(), key->key_id.size()) != 0)
    return std::unexpected(messages::unknown_key);

  auto mapped = platform::MappedFile::open(file);
  if (!mapped) return read_error(mapped.error());
  if (!file_signed(mapped->bytes(), *signature, *key)) return std::unexpected(messages::bad_signature);

  // The global signature covers the 64 file-signature bytes followed by the trusted comment, so
  // the comment cannot be altered without breaking this signature.
  std::vector<unsigned char> signed_comment(signature->signature.begin(), signature->signature.end());
  signed_comment.insert(signed_comment.end(), signature->trusted_comment.begin(), signature->trusted_comment.end());
  if (crypto_sign_verify_detached(signature->global_signature.data(), signed_comment.data(), signed_comment.size(),
                                  key->key.data()) != 0)
    return std::unexpected(messages::bad_signature);
  return std::move(signature->trusted_comment);
}

}  // namespace quorix::updater
