// Per-user protection on Windows: DPAPI under the current user's key, with no extra
// entropy and never a prompt.
//
// DPAPI's own integrity check cannot be relied on everywhere (Wine's accepts altered
// blobs), so the sealed form carries a MAC of our own:
//   "QXS1" | HMAC-SHA256(k, "QXS1" | blob) | blob,   blob = DPAPI(k | plain)
// with k a fresh random key that only DPAPI can give back. Data sealed before this form
// (a bare DPAPI blob, known by its version field) is still read, under DPAPI's check alone.
#include "platform/data_protection.hpp"

// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

#include "platform/hmac.hpp"
#include "platform/random.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform::data_protection {

namespace {

constexpr std::string_view magic = "QXS1";
constexpr std::size_t key_size = 32, mac_size = 32;
// The start of every DPAPI blob: its version, 1. It can never be taken for our mark, even
// with a bit flipped.
constexpr std::string_view dpapi_header("\x01\x00\x00\x00", 4);

DATA_BLOB blob_of(std::string_view data) {
  return DATA_BLOB{static_cast<DWORD>(data.size()), reinterpret_cast<BYTE*>(const_cast<char*>(data.data()))};
}

std::string take(DATA_BLOB& out) {
  std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return result;
}

// Keys and plain text do not outlive their use in this process's memory.
class Wiped {
 public:
  explicit Wiped(std::string text) : text_(std::move(text)) {}
  ~Wiped() { ::SecureZeroMemory(text_.data(), text_.size()); }
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  std::string& get() { return text_; }

 private:
  std::string text_;
};

std::expected<std::string, std::string> dpapi_protect(std::string_view plain) {
  DATA_BLOB in = blob_of(plain), out{};
  if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::unexpected(win32::last_error_text());
  return take(out);
}

std::expected<std::string, std::string> dpapi_unprotect(std::string_view sealed) {
  DATA_BLOB in = blob_of(sealed), out{};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::unexpected(win32::last_error_text());
  return take(out);
}

std::string mac_of(std::string_view key, std::string_view blob) {
  const auto mac = hmac_sha256(key, std::string(magic) + std::string(blob));
  return std::string(mac.begin(), mac.end());
}

}  // namespace

std::expected<std::string, std::string> protect(std::string_view plain) {
  Wiped inner(std::string(key_size, '\0'));
  random::fill(inner.get().data(), key_size);
  inner.get().append(plain);
  auto blob = dpapi_protect(inner.get());
  if (!blob) return blob;
  return std::string(magic) + mac_of(std::string_view(inner.get()).substr(0, key_size), *blob) + *blob;
}

std::expected<std::string, std::string> unprotect(std::string_view sealed) {
  const auto invalid = [] { return std::unexpected(win32::error_text(ERROR_INVALID_DATA)); };
  if (sealed.starts_with(dpapi_header)) return dpapi_unprotect(sealed);
  if (!sealed.starts_with(magic) || sealed.size() < magic.size() + mac_size) return invalid();
  const std::string_view mac = sealed.substr(magic.size(), mac_size), blob = sealed.substr(magic.size() + mac_size);
  auto opened = dpapi_unprotect(blob);
  if (!opened) return opened;
  Wiped inner(std::move(*opened));
  if (inner.get().size() < key_size) return invalid();
  const std::string_view key = std::string_view(inner.get()).substr(0, key_size);
  if (!equal_in_constant_time(mac_of(key, blob), mac)) return invalid();
  return inner.get().substr(key_size);
}

}  // namespace quorix::platform::data_protection
