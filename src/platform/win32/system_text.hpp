#pragma once
// Conversions between the UTF-8 strings of the rest of the program and the UTF-16 of the
// wide Win32 calls, and the system's text for an error code.
#include <windows.h>

#include <string>
#include <string_view>

namespace quorix::platform::win32 {

std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view wide);

// FormatMessageW's text for the code, in UTF-8, without the trailing line break.
std::string error_text(DWORD code);
inline std::string last_error_text() { return error_text(::GetLastError()); }

}  // namespace quorix::platform::win32
