#include "platform/replace_file.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/unique_files.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

// Leftovers of replacements that a crash interrupted; best effort, errors are ignored.
void remove_stale_replacements(const std::filesystem::path& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileExW((folder / L"*.tmp-*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  FILETIME now_time;
  ::GetSystemTimeAsFileTime(&now_time);
  auto ticks = [](const FILETIME& t) { return (ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
  const ULONGLONG age = ULONGLONG(std::chrono::seconds(replacement_stale_after).count()) * 10'000'000;
  do {
    const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((found.dwFileAttributes & skip) || !is_replacement_name(win32::narrow(found.cFileName))) continue;
    if (ticks(found.ftLastWriteTime) + age < ticks(now_time)) ::DeleteFileW((folder / found.cFileName).c_str());
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes) {
  const auto folder = path.parent_path().empty() ? std::filesystem::path(L".") : path.parent_path();
  remove_stale_replacements(folder);

  // CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT: an existing entry, a link included, is a
  // clash and draws another name.
  std::filesystem::path tmp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = folder / win32::widen(unique_name(replacement_prefix(win32::narrow(path.filename().wstring())), ""));
    file = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(win32::last_error_text());

  auto fail = [&](DWORD err) -> std::expected<void, std::string> {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    ::DeleteFileW(tmp.c_str());
    return std::unexpected(win32::error_text(err));
  };

  std::size_t off = 0;
  while (off < bytes.size()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - off, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + off, chunk, &written, nullptr)) return fail(::GetLastError());
    off += written;
  }
  if (!::FlushFileBuffers(file)) return fail(::GetLastError());
  const BOOL closed = ::CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
  if (!closed) return fail(::GetLastError());
  // MoveFileEx replaces a link at the target's name, not what it points to. Windows has no
  // flush of a folder: MOVEFILE_WRITE_THROUGH returns once the rename is on the disk.
  if (!::MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail(::GetLastError());
  return {};
}

}  // namespace quorix::platform
