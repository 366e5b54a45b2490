/*
 * Wraps dlopen and dlsym: libraries are opened by exact path or by bare name through the loader's
 * search, held by a handle closed on destruction or move-assignment, and searched by symbol name.
 */
#include "platform/dynamic_library.hpp"

#include <dlfcn.h>

#include <utility>

namespace quorix::platform {

namespace {

// `name` as dlopen takes it: a path, or a bare name for the loader's own search.
std::expected<void*, std::string> load(const char* name) {
  // RTLD_NOW resolves every symbol at load, so a library with unmet dependencies fails here rather
  // than on a later call; RTLD_LOCAL keeps its symbols from libraries loaded afterwards.
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle) return handle;
  const char* text = ::dlerror();
  return std::unexpected(text ? std::string(text) : std::string("cannot load ") + name);
}

}  // namespace

std::expected<DynamicLibrary, std::string> DynamicLibrary::open(const std::filesystem::path& path) {
  // A path with a slash is never searched for; make a bare name relative to the current
  // folder rather than letting dlopen look through LD_LIBRARY_PATH.
  const std::filesystem::path exact = path.has_parent_path() ? path : std::filesystem::path(".") / path;
  const auto handle = load(exact.c_str());
  if (!handle) return std::unexpected(handle.error());
  return DynamicLibrary(*handle);
}

std::expected<DynamicLibrary, std::string> DynamicLibrary::open_system(const std::string& file_name) {
  // Only a bare name is taken, so the system search always applies; a name with a slash is
  // refused.
  if (file_name.empty() || file_name.find('/') != std::string::npos)
    return std::unexpected("not a library file name: " + file_name);
  const auto handle = load(file_name.c_str());
  if (!handle) return std::unexpected(handle.error());
  return DynamicLibrary(*handle);
}

// For example, stem z gives libz.so.
std::string DynamicLibrary::file_name(const std::string& stem) { return "lib" + stem + ".so"; }

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_) ::dlclose(handle_);
}

void* DynamicLibrary::symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

std::expected<void*, std::string> DynamicLibrary::resolve(const char* name) const {
  if (!handle_) return std::unexpected(std::string("no module loaded"));
  (void)::dlerror();
  void* address = ::dlsym(handle_, name);
  if (address) return address;
  const char* text = ::dlerror();
  return std::unexpected(text ? std::string(text) : std::string("undefined symbol: ") + name);
}

std::string module_file_name(std::string_view name) { return "lib" + std::string(name) + ".so"; }

// For example, curl with major 4 gives libcurl.so.4.
std::string module_file_name(std::string_view name, int major) {
  return module_file_name(name) + "." + std::to_string(major);
}

}  // namespace quorix::platform
