/*
 * Takes an exclusive, non-blocking lock on the first byte of a file, creating the file if it is
 * absent, and keeps the handle in a FileLock, so the lock lasts as long as that object. Links,
 * junctions, folders and anything not on disk are refused before locking.
 */
#include "platform/file_lock.hpp"

#include <windows.h>

#include "platform/win32/handle.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

struct FileLock::System {
  win32::Handle file;
};

FileLock::FileLock(std::unique_ptr<System> system) : system_(std::move(system)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
// Closing the handle frees the lock.
FileLock::~FileLock() = default;

std::expected<FileLock, LockFailure> FileLock::try_take(const std::filesystem::path& path) {
  auto failure = [](DWORD err) { return std::unexpected(LockFailure{false, win32::error_text(err)}); };
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself; its attributes then refuse it.
  auto system = std::make_unique<System>(win32::Handle(
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
  if (!system->file) return failure(::GetLastError());
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(system->file.get(), FileAttributeTagInfo, &info, sizeof info))
    return failure(::GetLastError());
  if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return failure(ERROR_CANT_ACCESS_FILE);
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return failure(ERROR_DIRECTORY);
  if (::GetFileType(system->file.get()) != FILE_TYPE_DISK) return failure(ERROR_INVALID_FUNCTION);
  OVERLAPPED at{};
  // One byte at offset 0 is locked; the zeroed OVERLAPPED gives that offset.
  if (!::LockFileEx(system->file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD err = ::GetLastError();
    // A lock held elsewhere shows as ERROR_LOCK_VIOLATION or ERROR_IO_PENDING and is reported with
    // LockFailure's first field true, unlike every other failure here.
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING)
      return std::unexpected(LockFailure{true, win32::error_text(err)});
    return failure(err);
  }
  return FileLock(std::move(system));
}

}  // namespace quorix::platform
