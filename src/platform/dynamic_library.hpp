#pragma once
// A runtime module (a vendor's SDK or runtime) loaded at run time, never linked: the launcher
// must start on a machine that lacks it, and it is found in folders known only at run time.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorix::platform {

class DynamicLibrary {
 public:
  // Loads the module at exactly this path (no search of the system's library path, so a
  // module of the same name elsewhere is never picked up). On Windows the system's
  // critical-error dialogs are suppressed while loading, so a broken module cannot stop an
  // unattended venue PC on a message box. The error is the loader's own text.
  static std::expected<DynamicLibrary, std::string> open(const std::filesystem::path& path);

  // Loads a library of the system by its file name alone ("libcurl.so.4", "winhttp.dll"), from
  // where the system keeps its libraries: the loader's own search on Linux (its cache and the
  // system folders), System32 on Windows; never the current folder or the program's. A name
  // with a folder in it is refused.
  static std::expected<DynamicLibrary, std::string> open_system(const std::string& file_name);

  // The file name this system gives the module called `stem`: "libstem.so", "stem.dll".
  static std::string file_name(const std::string& stem);

  DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  // Unloads the module: every pointer resolved from it becomes invalid.
  ~DynamicLibrary();

  // The address of an exported symbol, or null when the module does not export it.
  void* symbol(const char* name) const;

  // The address of an exported symbol; the loader's text when the module does not export it.
  std::expected<void*, std::string> resolve(const char* name) const;

  // A function pointer of the caller's declared type, or null.
  template <typename Function>
  Function function(const char* name) const {
    return reinterpret_cast<Function>(symbol(name));
  }

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// The file name this system gives a module called `name`: "<name>.dll" on Windows,
// "lib<name>.so" elsewhere.
std::string module_file_name(std::string_view name);

// The same for a module whose interface has version `major`: "<name>.dll" on Windows, whose
// modules carry no version in their names, "lib<name>.so.<major>" elsewhere.
std::string module_file_name(std::string_view name, int major);

}  // namespace quorix::platform
