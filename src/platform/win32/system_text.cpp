/*
 * Converts between UTF-8 and Win32's wchar_t strings by way of std::u16string, which relies on
 * wchar_t being 16 bits on Windows, and turns error codes into the system's message text.
 */
#include "platform/win32/system_text.hpp"

#include "base/utf16.hpp"

namespace quorix::platform::win32 {

std::wstring widen(std::string_view utf8) {
  const std::u16string units = utf16::from_utf8(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view wide) { return utf16::to_utf8(std::u16string(wide.begin(), wide.end())); }

std::string error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // When the system has no text for the code, the number itself is shown: code 5 unknown would
  // give "Windows error 5".
  if (length == 0 || !buffer) return "Windows error " + std::to_string(code);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.remove_suffix(1);
  // Converted before LocalFree, because text points into the system-allocated buffer.
  std::string out = narrow(text);
  ::LocalFree(buffer);
  return out;
}

}  // namespace quorix::platform::win32
