/*
 * Reads and changes the process environment through the wide Win32 calls, narrowing each
 * NAME=value entry. The environment block is a run of null-terminated strings ended by an empty
 * one, which both loops walk until they reach it. visit_entries lets the callback stop early by
 * returning false.
 */
#include "platform/environment.hpp"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "platform/win32/system_text.hpp"

namespace quorix::platform::environment {

std::vector<std::string> entries() {
  std::vector<std::string> out;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return out;
  for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) out.push_back(win32::narrow(e));
  ::FreeEnvironmentStringsW(block);
  return out;
}

void visit_entries(const std::function<bool(std::string_view)>& visit) {
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return;
  for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1)
    if (!visit(win32::narrow(e))) break;
  ::FreeEnvironmentStringsW(block);
}

std::expected<void, std::string> set(const std::string& name, const std::string& value) {
  // Empty names, names holding '=' or a null, and values holding a null are refused before either
  // call sees them.
  if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string::npos ||
      value.find('\0') != std::string::npos)
    return std::unexpected(win32::error_text(ERROR_INVALID_PARAMETER));
  const std::wstring wide_name = win32::widen(name);
  const std::wstring wide_value = win32::widen(value);
  if (!::SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str()))
    return std::unexpected(win32::last_error_text());
  // Modules that read the C library's copy of the environment see the value too.
  if (::_wputenv_s(wide_name.c_str(), wide_value.c_str()) != 0)
    return std::unexpected(win32::error_text(ERROR_INVALID_PARAMETER));
  return {};
}

}  // namespace quorix::platform::environment
