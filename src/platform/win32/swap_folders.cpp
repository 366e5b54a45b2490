/*
 * Swaps two folders with three renames through a uniquely named folder beside installed: installed
 * moves aside, staged moves into installed's place, then the aside folder takes staged's name.
 * When a rename fails, the renames already made are reversed in the opposite order, their own
 * failures ignored, and the first error's text is returned.
 */
#include "platform/swap_folders.hpp"

#include <windows.h>

#include "platform/unique_files.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

bool move(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
}

}  // namespace

std::expected<void, std::string> exchange_folders(const std::filesystem::path& staged,
                                                  const std::filesystem::path& installed) {
  // Placed in installed's parent, so each rename stays within the same volume.
  const auto aside = installed.parent_path() / win32::widen(unique_name(".aside-", ""));
  if (!move(installed, aside)) return std::unexpected(win32::error_text(::GetLastError()));
  if (!move(staged, installed)) {
    const DWORD err = ::GetLastError();
    move(aside, installed);
    return std::unexpected(win32::error_text(err));
  }
  if (!move(aside, staged)) {
    const DWORD err = ::GetLastError();
    // Both earlier renames reversed, last first: the new tree back to staged, then the old tree
    // back to installed.
    move(installed, staged);
    move(aside, installed);
    return std::unexpected(win32::error_text(err));
  }
  return {};
}

}  // namespace quorix::platform
