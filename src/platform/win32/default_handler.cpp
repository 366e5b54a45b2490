#include "platform/default_handler.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/system_text.hpp"

namespace quorix::platform {

std::expected<void, std::string> open_with_default_handler(const std::string& target) {
  if (target.empty() || target.front() == '-') return std::unexpected(not_a_target);
  const std::wstring wide = win32::widen(target);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // No error dialog of the shell's own: the caller reports the failure.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&info)) return std::unexpected(win32::last_error_text());
  return {};
}

}  // namespace quorix::platform
