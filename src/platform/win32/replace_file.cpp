#include "platform/replace_file.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/win32/system_text.hpp"

namespace quorix::platform {

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  auto tmp = path;
  tmp += ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++);

  HANDLE file = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  if (!::MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail(::GetLastError());
  return {};
}

}  // namespace quorix::platform
