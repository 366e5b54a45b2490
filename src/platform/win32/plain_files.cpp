#include "platform/plain_files.hpp"

#include <windows.h>

#include "platform/win32/handle.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

using win32::Handle;

// FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself; its attributes then refuse it.
std::expected<HANDLE, DWORD> open_plain(const std::filesystem::path& path, LARGE_INTEGER& size) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return std::unexpected(::GetLastError());
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info))
    return std::unexpected(::GetLastError());
  if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::unexpected(DWORD{ERROR_CANT_ACCESS_FILE});
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::unexpected(DWORD{ERROR_DIRECTORY});
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return std::unexpected(DWORD{ERROR_INVALID_FUNCTION});
  if (!::GetFileSizeEx(file.get(), &size)) return std::unexpected(::GetLastError());
  return file.release();
}

template <class Sink>
DWORD read_all(HANDLE file, Sink&& sink) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) return ::GetLastError();
    if (n == 0) return ERROR_SUCCESS;
    if (const DWORD err = sink(buffer.data(), n)) return err;
  }
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_plain_file(const std::filesystem::path& path,
                                                                      std::size_t max_bytes) {
  LARGE_INTEGER size{};
  auto opened = open_plain(path, size);
  if (!opened) return std::unexpected(win32::error_text(opened.error()));
  Handle file(*opened);
  if (static_cast<unsigned long long>(size.QuadPart) > max_bytes)
    return std::unexpected(win32::error_text(ERROR_FILE_TOO_LARGE));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  const DWORD err = read_all(file.get(), [&](const char* data, DWORD n) -> DWORD {
    if (n > max_bytes - bytes.size()) return ERROR_FILE_TOO_LARGE;
    bytes.insert(bytes.end(), data, data + n);
    return ERROR_SUCCESS;
  });
  if (err) return std::unexpected(win32::error_text(err));
  return bytes;
}

std::expected<void, CopyFailure> copy_plain_file(const std::filesystem::path& source,
                                                 const std::filesystem::path& target) {
  auto failure = [](DWORD err) {
    return std::unexpected(
        CopyFailure{err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS, win32::error_text(err)});
  };
  LARGE_INTEGER size{};
  auto opened = open_plain(source, size);
  if (!opened) return failure(opened.error() == ERROR_FILE_EXISTS ? ERROR_READ_FAULT : opened.error());
  Handle in(*opened);
  // CREATE_NEW fails on any existing entry, a link included, and never opens it.
  Handle out(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!out) return failure(::GetLastError());
  DWORD err = read_all(in.get(), [&](const char* data, DWORD n) -> DWORD {
    DWORD written = 0;
    if (!::WriteFile(out.get(), data, n, &written, nullptr)) return ::GetLastError();
    return written == n ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
  });
  if (!err && !::CloseHandle(out.release())) err = ::GetLastError();
  if (err) {
    ::CloseHandle(out.release());
    ::DeleteFileW(target.c_str());
    return failure(err == ERROR_FILE_EXISTS ? ERROR_WRITE_FAULT : err);
  }
  return {};
}

}  // namespace quorix::platform
