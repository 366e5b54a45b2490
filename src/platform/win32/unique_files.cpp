/*
 * Creates a file or a folder under a fresh name from unique_name, retrying only when the name is
 * already taken, up to eight tries, and failing at once on any other error.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/unique_files.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {
// Each clash draws 64 fresh random bits: even a second one means that someone is guessing.
constexpr int attempts = 8;

// The portable text for an errno value.
std::string errno_text(int err) { return std::generic_category().message(err); }
}  // namespace

std::expected<UniqueFile, std::string> create_unique_file(const std::filesystem::path& folder, std::string_view prefix,
                                                          std::string_view suffix) {
  for (int i = 0; i < attempts; ++i) {
    const auto path = folder / win32::widen(unique_name(prefix, suffix));
    // _O_EXCL creates with CREATE_NEW: an existing entry, a link included, is a clash.
    int fd = -1;
    // _SH_DENYRW lets no other open share the file while this descriptor is open, and _O_NOINHERIT
    // keeps it out of child processes.
    const errno_t err = ::_wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                    _SH_DENYRW, _S_IREAD | _S_IWRITE);
    // The caller owns the descriptor and releases it with close_file.
    if (err == 0) return UniqueFile{path, fd};
    if (err != EEXIST) return std::unexpected(errno_text(err));
  }
  // All eight names were taken: reported as the text for EEXIST.
  return std::unexpected(errno_text(EEXIST));
}

std::expected<std::filesystem::path, std::string> create_unique_folder(const std::filesystem::path& folder,
                                                                       std::string_view prefix) {
  for (int i = 0; i < attempts; ++i) {
    const auto path = folder / win32::widen(unique_name(prefix, ""));
    // Any existing entry of that name fails with ERROR_ALREADY_EXISTS, which draws another name.
    if (::CreateDirectoryW(path.c_str(), nullptr)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return std::unexpected(win32::last_error_text());
  }
  return std::unexpected(win32::error_text(ERROR_ALREADY_EXISTS));
}

std::expected<void, std::string> close_file(int descriptor) {
  // _close sets errno when it fails.
  if (::_close(descriptor) != 0) return std::unexpected(errno_text(errno));
  return {};
}

}  // namespace quorix::platform
