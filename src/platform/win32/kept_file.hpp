#pragma once
// The last step of a file written through a handle: closed, then given its final name.
#include <windows.h>

#include <filesystem>

namespace quorix::platform::win32 {

// Closes `h` and moves the file from `from` to `to`, replacing what has that name. Windows
// has no execute permission to grant: a file of ours runs as it is. 0, or the system's code.
inline DWORD close_and_move(HANDLE h, const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!::CloseHandle(h)) return ::GetLastError();
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return ::GetLastError();
  return 0;
}

}  // namespace quorix::platform::win32
