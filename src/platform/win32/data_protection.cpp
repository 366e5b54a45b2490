// Per-user protection on Windows: DPAPI under the current user's key, with no extra
// entropy and never a prompt.
#include "platform/data_protection.hpp"

// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

#include "platform/win32/system_text.hpp"

namespace quorix::platform::data_protection {

namespace {

DATA_BLOB blob_of(std::string_view data) {
  return DATA_BLOB{static_cast<DWORD>(data.size()), reinterpret_cast<BYTE*>(const_cast<char*>(data.data()))};
}

std::string take(DATA_BLOB& out) {
  std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::LocalFree(out.pbData);
  return result;
}

}  // namespace

std::expected<std::string, std::string> protect(std::string_view plain) {
  DATA_BLOB in = blob_of(plain), out{};
  if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::unexpected(win32::last_error_text());
  return take(out);
}

std::expected<std::string, std::string> unprotect(std::string_view sealed) {
  DATA_BLOB in = blob_of(sealed), out{};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::unexpected(win32::last_error_text());
  return take(out);
}

}  // namespace quorix::platform::data_protection
