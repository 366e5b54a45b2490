// Windows cannot exchange two folders in one step: the exchange is three renames through
// a third name, undone when the second fails, so that `b` lacks a tree only between them.
// A folder holding a running program or an open file cannot be renamed; the system's
// text says so and both folders stay as they were.
#include "platform/self_update.hpp"

#include <windows.h>

#include "platform/win32/system_text.hpp"

namespace quorix::platform {

const char* update_package_platform() { return "windows-x86_64"; }

std::expected<void, std::string> exchange_folders(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto aside = b;
  aside += ".exchange";
  if (!::MoveFileExW(b.c_str(), aside.c_str(), 0)) return std::unexpected(win32::last_error_text());
  if (!::MoveFileExW(a.c_str(), b.c_str(), 0)) {
    const DWORD second = ::GetLastError();
    ::MoveFileExW(aside.c_str(), b.c_str(), 0);
    return std::unexpected(win32::error_text(second));
  }
  if (!::MoveFileExW(aside.c_str(), a.c_str(), 0)) return std::unexpected(win32::last_error_text());
  return {};
}

}  // namespace quorix::platform
