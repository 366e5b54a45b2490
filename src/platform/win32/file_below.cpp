// Win32 has no open relative to a folder handle, so the file is opened by its full path,
// the link at its name itself rather than its target (FILE_FLAG_OPEN_REPARSE_POINT), and the
// handle then tells what was opened: a plain disk file, whose final path is exactly the
// folder's final path followed by the parts asked for. A junction or link among the folders
// on the way gives another final path and is refused.
#include "platform/file_below.hpp"

#include <windows.h>

#include "platform/win32/handle.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

using Kind = BelowFailure::Kind;
using win32::Handle;

std::unexpected<BelowFailure> failure(Kind kind, DWORD err) {
  return std::unexpected(BelowFailure{kind, win32::error_text(err)});
}

Kind kind_of_error(DWORD err) {
  if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_DIRECTORY) return Kind::absent;
  // A folder opened without backup semantics.
  if (err == ERROR_ACCESS_DENIED) return Kind::not_a_file;
  return Kind::unreadable;
}

// The handle's path with every link and junction resolved; empty on failure.
std::wstring final_path(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int tries = 0; tries < 2; ++tries) {
    const DWORD n = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n);
  }
  return {};
}

bool same_path(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool plain_part(const std::wstring& part) { return !part.empty() && part != L"." && part != L".."; }

}  // namespace

std::expected<std::vector<std::uint8_t>, BelowFailure> read_file_below(const std::filesystem::path& folder,
                                                                       const std::filesystem::path& relative,
                                                                       std::size_t max_bytes) {
  std::wstring expected_tail;
  for (const auto& part : relative) {
    if (!plain_part(part.wstring())) return failure(Kind::link, ERROR_INVALID_NAME);
    expected_tail += L'\\' + part.wstring();
  }
  if (expected_tail.empty() || relative.has_root_path()) return failure(Kind::link, ERROR_INVALID_NAME);

  Handle root(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!root) return failure(Kind::unreadable, ::GetLastError());
  const std::wstring root_path = final_path(root.get());
  if (root_path.empty()) return failure(Kind::unreadable, ::GetLastError());

  Handle file(::CreateFileW((folder / relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD err = ::GetLastError();
    return failure(kind_of_error(err), err);
  }
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info))
    return failure(Kind::unreadable, ::GetLastError());
  if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return failure(Kind::link, ERROR_CANT_ACCESS_FILE);
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return failure(Kind::not_a_file, ERROR_DIRECTORY);
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return failure(Kind::not_a_file, ERROR_INVALID_FUNCTION);
  const std::wstring opened = final_path(file.get());
  if (opened.empty()) return failure(Kind::unreadable, ::GetLastError());
  if (!same_path(opened, root_path + expected_tail)) return failure(Kind::link, ERROR_CANT_ACCESS_FILE);

  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return failure(Kind::unreadable, ::GetLastError());
  if (static_cast<unsigned long long>(size.QuadPart) > max_bytes) return failure(Kind::too_large, ERROR_FILE_TOO_LARGE);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr))
      return failure(Kind::unreadable, ::GetLastError());
    if (n == 0) return bytes;
    if (n > max_bytes - bytes.size()) return failure(Kind::too_large, ERROR_FILE_TOO_LARGE);
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
  }
}

}  // namespace quorix::platform
