#pragma once
// The folders Windows keeps its own programs in, as the system reports them.
#include <windows.h>

#include <string>

namespace quorix::platform::win32 {

// System32 (GetSystemDirectoryW) and the Windows folder (GetWindowsDirectoryW); empty when
// the system does not say.
std::wstring system_folder();
std::wstring windows_folder();

}  // namespace quorix::platform::win32
