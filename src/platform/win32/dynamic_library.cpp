/*
 * Loads DLLs into a move-only owner that frees its module when destroyed or reassigned, and looks
 * up exported functions by name. open takes any path, made absolute, and searches the module's
 * folder and the default folders for its dependencies; open_system takes a bare file name and
 * loads it from System32 only. Both load under a thread error mode that hides the system's error
 * dialogs.
 */
#include "platform/dynamic_library.hpp"

#include <windows.h>

#include <utility>

#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

// LoadLibraryExW with the system's critical-error dialogs suppressed: a broken module must not
// stop an unattended machine on a message box.
std::expected<void*, std::string> load(const wchar_t* name, DWORD search_flags) {
  DWORD previous = 0;
  ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
  HMODULE module = ::LoadLibraryExW(name, nullptr, search_flags);
  // The error is read before SetThreadErrorMode can overwrite it.
  const DWORD error = ::GetLastError();
  ::SetThreadErrorMode(previous, nullptr);
  if (!module) return std::unexpected(win32::error_text(error));
  return static_cast<void*>(module);
}

}  // namespace

std::expected<DynamicLibrary, std::string> DynamicLibrary::open(const std::filesystem::path& path) {
  // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR needs a fully qualified path, hence the absolute form.
  const std::filesystem::path exact = std::filesystem::absolute(path);
  // The module's own folder is searched for its dependencies, and the current folder never.
  const auto handle = load(exact.c_str(), LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!handle) return std::unexpected(handle.error());
  return DynamicLibrary(*handle);
}

std::expected<DynamicLibrary, std::string> DynamicLibrary::open_system(const std::string& file_name) {
  // A separator or drive colon is refused, so the name cannot lead outside System32.
  if (file_name.empty() || file_name.find_first_of("/\\:") != std::string::npos)
    return std::unexpected(win32::error_text(ERROR_INVALID_NAME));
  const auto handle = load(win32::widen(file_name).c_str(), LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!handle) return std::unexpected(handle.error());
  return DynamicLibrary(*handle);
}

std::string DynamicLibrary::file_name(const std::string& stem) { return stem + ".dll"; }

// Frees the module held before taking the other's; self-assignment keeps it loaded.
DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_) ::FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_) ::FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DynamicLibrary::symbol(const char* name) const {
  if (!handle_) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

// Unlike symbol, which gives null on failure, this gives the system's error text.
std::expected<void*, std::string> DynamicLibrary::resolve(const char* name) const {
  if (!handle_) return std::unexpected(win32::error_text(ERROR_INVALID_HANDLE));
  void* address = reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
  if (!address) return std::unexpected(win32::last_error_text());
  return address;
}

std::string module_file_name(std::string_view name) { return std::string(name) + ".dll"; }

// The number is ignored; the name always gets .dll.
std::string module_file_name(std::string_view name, int) { return module_file_name(name); }

}  // namespace quorix::platform
