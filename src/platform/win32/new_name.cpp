#include "platform/new_name.hpp"

#include <windows.h>

#include "platform/win32/system_text.hpp"

namespace quorix::platform {

std::expected<bool, std::string> rename_to_new_name(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on any existing entry at `to`.
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  return std::unexpected(win32::error_text(error));
}

}  // namespace quorix::platform
