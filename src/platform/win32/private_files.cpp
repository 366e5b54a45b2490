/*
 * Creates folders and files under random names, and checks that an existing folder is a real
 * directory owned by this process's user or by its token's default owner. Names come from
 * random_name, which adds 16 hex digits to a prefix; a name that is already taken is retried up to
 * name_attempts times. NewFile opens a fresh file for exclusive writing, and its destructor
 * deletes that file unless keep_as or keep_if_free moved it to its final name first. A moved-from
 * NewFile is marked kept, so its destructor neither closes nor deletes anything.
 */
#include "platform/private_files.hpp"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <vector>

#include "platform/random.hpp"
#include "platform/win32/kept_file.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

// Each try draws 64 new random bits, so 100 collisions in a row point to a cause other than
// chance.
constexpr int name_attempts = 100;

std::unexpected<std::string> system_failure(DWORD code) { return std::unexpected(win32::error_text(code)); }

// Each byte gives two hex digits, high half first: byte 0x3c adds "3c", so 8 bytes give 16
// characters after the prefix.
std::wstring random_name(std::string_view prefix) {
  unsigned char bytes[8];
  random::fill(bytes, sizeof bytes);
  std::wstring name = win32::widen(prefix);
  for (unsigned char b : bytes) {
    name.push_back(L"0123456789abcdef"[b >> 4]);
    name.push_back(L"0123456789abcdef"[b & 15]);
  }
  return name;
}

// The first call only learns the size and is expected to fail. An empty result means the
// information could not be read, and callers check for that before they cast.
std::vector<unsigned char> token_information(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
  DWORD size = 0;
  ::GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, kind, buffer.data(), size, &size)) buffer.clear();
  return buffer;
}

// The token's user, or its default owner: an elevated administrator's new files belong to
// the Administrators group.
bool owned_by_us(PSID owner) {
  HANDLE token = nullptr;
  // A token that cannot be opened counts as not ours, so the folder is refused rather than
  // trusted.
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  const auto user = token_information(token, TokenUser);
  const auto default_owner = token_information(token, TokenOwner);
  ::CloseHandle(token);
  if (!user.empty() && ::EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) return true;
  return !default_owner.empty() && ::EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(default_owner.data())->Owner);
}

}  // namespace

std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder) {
  // ERROR_ALREADY_EXISTS also comes back when the path is a file or a link; the checks below
  // decide those cases.
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return system_failure(::GetLastError());
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself instead of its target, so the
  // attribute test sees it. FILE_FLAG_BACKUP_SEMANTICS is needed to open a directory at all.
  HANDLE h = ::CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return system_failure(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const bool read = ::GetFileInformationByHandle(h, &info) &&
                    ::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                                      &descriptor) == ERROR_SUCCESS;
  // The error is captured here, before LocalFree and CloseHandle can overwrite it.
  const DWORD err = read ? ERROR_SUCCESS : ::GetLastError();
  const bool ours = read && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && owned_by_us(owner);
  // `owner` points into `descriptor`, so the descriptor is freed only after owned_by_us has used
  // it.
  if (descriptor) ::LocalFree(descriptor);
  ::CloseHandle(h);
  if (!read) return system_failure(err);
  if (!ours) return std::unexpected(not_private_folder + win32::narrow(folder.native()));
  return {};
}

std::expected<std::filesystem::path, std::string> make_private_folder(const std::filesystem::path& parent,
                                                                      std::string_view prefix) {
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const auto folder = parent / random_name(prefix);
    // Only a name that is already taken is retried; any other failure stops at once.
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return system_failure(::GetLastError());
  }
  return system_failure(ERROR_ALREADY_EXISTS);
}

std::expected<NewFile, std::string> NewFile::create(const std::filesystem::path& folder, std::string_view prefix) {
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    auto path = folder / random_name(prefix);
    // CREATE_NEW fails if the name exists, and share mode 0 keeps others from opening the file
    // while we hold it.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) return NewFile(std::move(path), reinterpret_cast<std::intptr_t>(h));
    const DWORD err = ::GetLastError();
    // Either code means the name was taken, so another name is tried.
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return system_failure(err);
  }
  return system_failure(ERROR_FILE_EXISTS);
}

NewFile::NewFile(NewFile&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_), kept_(other.kept_) {
  other.handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
  other.kept_ = true;
}

// Closing comes first: the file was opened without delete sharing, so deleting it while our handle
// is open would fail.
NewFile::~NewFile() {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  if (!kept_) ::DeleteFileW(path_.c_str());
}

std::expected<void, std::string> NewFile::write(std::string_view bytes) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  while (!bytes.empty()) {
    // WriteFile takes a DWORD count, so a 3 GiB write goes out as three 1 GiB chunks. A short
    // write only drops what was written and loops.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return system_failure(::GetLastError());
    bytes.remove_prefix(written);
  }
  return {};
}

std::expected<void, std::string> NewFile::keep_as(const std::filesystem::path& final_path, bool) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  // The handle is cleared before the call so the destructor never closes it twice. On failure
  // kept_ stays false, and the destructor then deletes the temporary name.
  handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
  if (const DWORD failed = win32::close_and_move(h, path_, final_path)) return system_failure(failed);
  kept_ = true;
  return {};
}

// Returns true when moved, and false when the final name is taken; the temporary file then stays
// until it is kept or destroyed. A second call finds the handle already cleared and skips the
// close.
std::expected<bool, std::string> NewFile::keep_if_free(const std::filesystem::path& final_path) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (h != INVALID_HANDLE_VALUE) {
    handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    if (!::CloseHandle(h)) return system_failure(::GetLastError());
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails rather than replace what has the name.
  if (::MoveFileExW(path_.c_str(), final_path.c_str(), 0)) {
    kept_ = true;
    return true;
  }
  const DWORD err = ::GetLastError();
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return false;
  return system_failure(err);
}

}  // namespace quorix::platform
