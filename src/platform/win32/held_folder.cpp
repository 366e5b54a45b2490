#include "platform/held_folder.hpp"

#include <windows.h>

#include <vector>

#include "platform/win32/handle.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

using win32::Handle;

// Each part stays open without FILE_SHARE_DELETE: while it is held, nobody can rename it,
// remove it or put a junction in its place, so the path keeps naming what was checked.
struct HeldFolder::Handles {
  std::vector<Handle> parts;
};

namespace {

std::unexpected<HeldFolderError> refused(DWORD code) {
  FolderRefusal kind = FolderRefusal::failed;
  if (code == ERROR_CANT_ACCESS_FILE || code == ERROR_DIRECTORY) kind = FolderRefusal::link;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) kind = FolderRefusal::missing;
  return std::unexpected(HeldFolderError{kind, win32::error_text(code)});
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself, so that its attributes
// show it; the root alone is opened through whatever it is.
std::expected<Handle, DWORD> open_folder(const std::filesystem::path& path, bool own_entry) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (own_entry ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  Handle folder(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, flags, nullptr));
  if (!folder) return std::unexpected(::GetLastError());
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(folder.get(), FileAttributeTagInfo, &info, sizeof info))
    return std::unexpected(::GetLastError());
  if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::unexpected(DWORD{ERROR_CANT_ACCESS_FILE});
  if (!(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::unexpected(DWORD{ERROR_DIRECTORY});
  return folder;
}

}  // namespace

std::expected<HeldFolder, HeldFolderError> HeldFolder::open(const std::filesystem::path& root,
                                                            std::span<const std::string_view> parts, bool create) {
  auto handles = std::make_shared<Handles>();
  auto held = open_folder(root, false);
  if (!held) return refused(held.error());
  handles->parts.push_back(std::move(*held));
  auto path = root;
  for (const auto part : parts) {
    const std::wstring name = win32::widen(part);
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/\\:") != std::wstring::npos)
      return refused(ERROR_INVALID_NAME);
    path /= name;
    if (create && !::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return refused(::GetLastError());
    auto next = open_folder(path, true);
    if (!next) return refused(next.error());
    handles->parts.push_back(std::move(*next));
  }
  return HeldFolder(std::move(handles), std::move(path));
}

}  // namespace quorix::platform
