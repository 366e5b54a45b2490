/*
 * Asks the system for its System32 and Windows folders, with a size query followed by a fill, and
 * returns an empty string on any failure.
 */
#include "platform/win32/system_folders.hpp"

namespace quorix::platform::win32 {

namespace {

std::wstring folder_from(UINT(WINAPI* get)(LPWSTR, UINT)) {
  const UINT size = get(nullptr, 0);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const UINT length = get(folder.data(), size);
  // The size includes the terminating zero and the copied length excludes it, so a length at or
  // above the size means the folder changed between the calls.
  if (length == 0 || length >= size) return {};
  folder.resize(length);
  return folder;
}

}  // namespace

std::wstring system_folder() { return folder_from(::GetSystemDirectoryW); }
std::wstring windows_folder() { return folder_from(::GetWindowsDirectoryW); }

}  // namespace quorix::platform::win32
