#include "platform/environment.hpp"

#include <windows.h>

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

}  // namespace quorix::platform::environment
