/*
 * Deletes a folder and everything below it, depth first. remove_tree checks that the target names
 * a folder or a link, then remove_entry decides for each entry: a link or junction is deleted as
 * itself without being entered, a folder is emptied by remove_folder and then removed, and a file
 * loses its read-only flag before deletion. The first error stops the walk and is returned.
 */
#include "platform/file_tree.hpp"

#include <windows.h>

#include <string_view>

#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

DWORD result(BOOL ok) { return ok ? ERROR_SUCCESS : ::GetLastError(); }

DWORD remove_folder(const std::wstring& path);

// The attributes are read again right before the entry is handled, not taken from the
// listing, so that a folder swapped for a junction meanwhile is removed as a link.
DWORD remove_entry(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
  const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return result(folder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str()));
  if (folder) return remove_folder(path);
  if (attributes & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  return result(::DeleteFileW(path.c_str()));
}

DWORD remove_folder(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return ::GetLastError();
  DWORD err = ERROR_SUCCESS;
  for (;;) {
    const std::wstring_view name(found.cFileName);
    // An error on any entry ends the loop, and FindClose still runs.
    if (name != L"." && name != L"..") err = remove_entry(path + L"\\" + found.cFileName);
    if (err != ERROR_SUCCESS) break;
    if (!::FindNextFileW(find, &found)) {
      // Running out of entries is the normal end, not an error.
      if (::GetLastError() != ERROR_NO_MORE_FILES) err = ::GetLastError();
      break;
    }
  }
  ::FindClose(find);
  if (err != ERROR_SUCCESS) return err;
  return result(::RemoveDirectoryW(path.c_str()));
}

}  // namespace

std::expected<void, std::string> remove_tree(const std::filesystem::path& path) {
  auto target = path.lexically_normal();
  if (!target.has_filename()) target = target.parent_path();
  if (target.empty()) return std::unexpected(win32::error_text(ERROR_PATH_NOT_FOUND));
  const auto name = target.filename().wstring();
  if (name.empty() || name == L"." || name == L"..") return std::unexpected(win32::error_text(ERROR_INVALID_NAME));

  const std::wstring full = target.wstring();
  const DWORD attributes = ::GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(win32::last_error_text());
  // A plain file is refused, so only folders or links are ever removed from here.
  if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return std::unexpected(win32::error_text(ERROR_DIRECTORY));
  if (const DWORD err = remove_entry(full); err != ERROR_SUCCESS) return std::unexpected(win32::error_text(err));
  return {};
}

}  // namespace quorix::platform
