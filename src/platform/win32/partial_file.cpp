#include "platform/partial_file.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/win32/kept_file.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

std::unexpected<std::string> system_failure(DWORD code) { return std::unexpected(win32::error_text(code)); }

HANDLE open_handle(const std::filesystem::path& path, DWORD disposition) {
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

// The private download folder is the user's own: its access rules stand for the owner
// check made on Linux.
std::expected<PartialFile, std::string> PartialFile::open(const std::filesystem::path& path) {
  HANDLE h = open_handle(path, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) h = open_handle(path, CREATE_NEW);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_ACCESS_DENIED || err == ERROR_FILE_EXISTS)
      return std::unexpected(not_partial_file + win32::narrow(path.native()));
    return system_failure(err);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER end{};
  const bool read = ::GetFileInformationByHandle(h, &info) && ::SetFilePointerEx(h, LARGE_INTEGER{}, &end, FILE_END);
  const DWORD err = read ? ERROR_SUCCESS : ::GetLastError();
  const bool plain = read && !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
                     info.nNumberOfLinks == 1 && ::GetFileType(h) == FILE_TYPE_DISK;
  if (!plain) {
    ::CloseHandle(h);
    if (!read) return system_failure(err);
    return std::unexpected(not_partial_file + win32::narrow(path.native()));
  }
  return PartialFile(path, reinterpret_cast<std::intptr_t>(h), static_cast<std::uint64_t>(end.QuadPart));
}

PartialFile::PartialFile(PartialFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_), size_(other.size_) {
  other.handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

PartialFile::~PartialFile() {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
}

std::expected<void, std::string> PartialFile::append(std::string_view bytes) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return system_failure(::GetLastError());
    bytes.remove_prefix(written);
    size_ += written;
  }
  return {};
}

std::expected<void, std::string> PartialFile::restart() {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (!::SetFilePointerEx(h, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !::SetEndOfFile(h))
    return system_failure(::GetLastError());
  size_ = 0;
  return {};
}

std::expected<void, std::string> PartialFile::keep_as(const std::filesystem::path& final_path, bool) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
  if (const DWORD failed = win32::close_and_move(h, path_, final_path)) return system_failure(failed);
  return {};
}

}  // namespace quorix::platform
