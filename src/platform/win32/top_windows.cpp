/*
 * Lists the desktop's top-level windows with their title, program path and visibility, and shows,
 * hides or raises one by id. A WindowId is the HWND's numeric value, so an id taken from enumerate
 * can be passed back to the actions. Each action checks IsWindow first and returns false when the
 * window no longer exists; otherwise it returns true, whatever the show or foreground call did.
 */
#include "platform/top_windows.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/win32/system_text.hpp"

namespace quorix::platform::top_windows {

namespace {

HWND handle_of(WindowId id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }

std::string title_of(HWND w) {
  const int length = ::GetWindowTextLengthW(w);
  // An untitled window and a failed query both give an empty title.
  if (length <= 0) return {};
  // One more unit than the length, for the terminating zero GetWindowTextW writes.
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(w, buffer.data(), length + 1);
  // The copy can be shorter than the length asked about, and a negative result counts as nothing
  // copied.
  buffer.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return win32::narrow(buffer);
}

// Limited-information access is granted for processes of other users and for elevated
// ones, where a fuller query right would be refused.
std::string program_of(HWND w) {
  DWORD pid = 0;
  if (!::GetWindowThreadProcessId(w, &pid) || pid == 0) return {};
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return {};
  // A path longer than MAX_PATH makes the query fail, which gives an empty program.
  wchar_t path[MAX_PATH];
  DWORD size = MAX_PATH;
  const BOOL ok = ::QueryFullProcessImageNameW(process, 0, path, &size);
  ::CloseHandle(process);
  // size now holds the characters written, without the terminating zero.
  return ok ? win32::narrow(std::wstring_view(path, size)) : std::string();
}

BOOL CALLBACK collect(HWND w, LPARAM context) {
  reinterpret_cast<std::vector<HWND>*>(context)->push_back(w);
  // TRUE lets the enumeration go on to the next window.
  return TRUE;
}

}  // namespace

std::vector<TopWindow> enumerate() {
  // The handles are gathered first so the callback does no work while the system
  // enumerates.
  std::vector<HWND> handles;
  // A failed enumeration gives an empty list, never a partial one.
  if (!::EnumWindows(collect, reinterpret_cast<LPARAM>(&handles))) return {};
  std::vector<TopWindow> out;
  out.reserve(handles.size());
  for (HWND w : handles) {
    out.push_back({static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(w)), title_of(w), program_of(w),
                   ::IsWindowVisible(w) != FALSE});
  }
  return out;
}

bool show(WindowId id) {
  HWND w = handle_of(id);
  if (!::IsWindow(w)) return false;
  ::ShowWindow(w, SW_SHOWNORMAL);
  return true;
}

bool hide(WindowId id) {
  HWND w = handle_of(id);
  if (!::IsWindow(w)) return false;
  ::ShowWindow(w, SW_HIDE);
  return true;
}

bool bring_to_foreground(WindowId id) {
  HWND w = handle_of(id);
  if (!::IsWindow(w)) return false;
  ::SetForegroundWindow(w);
  return true;
}

}  // namespace quorix::platform::top_windows
