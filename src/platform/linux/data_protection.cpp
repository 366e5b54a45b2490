// Per-user protection on Linux: AES-256-GCM under a key file that only its owner can
// read. The key file's path can be set with QUORIX_PROTECT_KEY_FILE.
#include "platform/data_protection.hpp"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "platform/environment.hpp"
#include "base/files.hpp"
#include "platform/random.hpp"
#include "platform/unique_files.hpp"

namespace quorix::platform::data_protection {

namespace {

// Sealed data is the magic, a 12-byte nonce, the cipher text and a 16-byte tag; GCM adds no
// padding, so 10 plain bytes seal to 4 + 12 + 10 + 16 = 42.
constexpr std::string_view magic = "QDP1";
constexpr size_t key_size = 32, nonce_size = 12, tag_size = 16;
using Key = std::array<unsigned char, key_size>;

// The environment variable wins; otherwise the key lives under HOME, so HOME=/home/u gives
// /home/u/.local/share/quorix/user.key, and an unset HOME makes the path relative to the current
// folder.
std::filesystem::path key_path() {
  if (auto p = platform::environment::get("QUORIX_PROTECT_KEY_FILE")) return *p;
  auto home = platform::environment::get("HOME").value_or(".");
  return std::filesystem::path(home) / ".local" / "share" / "quorix" / "user.key";
}

std::expected<Key, std::string> read_key(const std::filesystem::path& path) {
  auto bytes = files::read(path);
  if (!bytes) return std::unexpected(files::system_error_text(ENOENT));
  // Any length other than 32 bytes is refused rather than padded or cut.
  if (bytes->size() != key_size) return std::unexpected("invalid protection key file " + path.string());
  Key key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// Only protect creates a key; unprotect reads the existing one, so data sealed before the key file
// was lost stays sealed.
std::expected<Key, std::string> load_or_create_key() {
  auto path = key_path();
  if (auto key = read_key(path)) return key;
  if (auto made = files::ensure_folder(path.parent_path()); !made) return std::unexpected(made.error());

  Key key;
  random::fill(key.data(), key.size());
  // The new key is written to a uniquely named file beside the target and only then linked into
  // place, so no reader sees a partly written key.
  auto created = create_unique_file(path.parent_path(), path.filename().string() + ".new-", "");
  if (!created) return std::unexpected(created.error());
  const auto& tmp = created->path;
  const int fd = created->descriptor;
  bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  // errno is saved before close, which may change it.
  int err = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp.c_str());
    return std::unexpected(files::system_error_text(err));
  }
  // link() refuses to replace: when another process made the key first, use theirs.
  int linked = ::link(tmp.c_str(), path.c_str());
  err = errno;
  ::unlink(tmp.c_str());
  if (linked != 0 && err != EEXIST) return std::unexpected(files::system_error_text(err));
  // Reading back instead of returning the generated key makes every process that raced here use
  // the same key.
  return read_key(path);
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

}  // namespace

std::expected<std::string, std::string> protect(std::string_view plain) {
  auto key = load_or_create_key();
  if (!key) return std::unexpected(key.error());

  std::string out(magic);
  unsigned char nonce[nonce_size];
  // A fresh random nonce on each call keeps one key from being used twice with the same nonce.
  random::fill(nonce, sizeof nonce);
  out.append(reinterpret_cast<char*>(nonce), sizeof nonce);

  Ctx ctx(EVP_CIPHER_CTX_new());
  std::string cipher(plain.size(), '\0');
  int len = 0, fin = 0;
  unsigned char tag[tag_size];
  // Any failing step, a failed context allocation included, gives the same message; the tag is
  // fetched only after the final step.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tag_size, tag) != 1) {
    return std::unexpected(std::string("data protection failed"));
  }
  out.append(cipher);
  out.append(reinterpret_cast<char*>(tag), tag_size);
  return out;
}

std::expected<std::string, std::string> unprotect(std::string_view sealed) {
  if (sealed.size() < magic.size() + nonce_size + tag_size || !sealed.starts_with(magic))
    return std::unexpected(std::string("not protected data"));
  auto key = read_key(key_path());
  if (!key) return std::unexpected(key.error());

  auto nonce = reinterpret_cast<const unsigned char*>(sealed.data() + magic.size());
  // The minimum-size check above ensures body holds at least the tag, so the cipher text may be
  // empty but the subtraction cannot wrap.
  auto body = sealed.substr(magic.size() + nonce_size);
  auto cipher = body.substr(0, body.size() - tag_size);
  std::string tag(body.substr(body.size() - tag_size));

  Ctx ctx(EVP_CIPHER_CTX_new());
  std::string plain(cipher.size(), '\0');
  int len = 0, fin = 0;
  // The tag is set before the final step, which fails when it does not match: a different key and
  // altered bytes give the same refusal.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                        reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tag_size, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) != 1) {
    return std::unexpected(std::string("the data cannot be unprotected for this user"));
  }
  return plain;
}

}  // namespace quorix::platform::data_protection
