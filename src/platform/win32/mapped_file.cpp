#include "platform/mapped_file.hpp"

#include <windows.h>

#include "platform/win32/handle.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

using win32::Handle;

std::expected<MappedFile, std::string> MappedFile::open(const std::filesystem::path& path) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
  if (!file) return std::unexpected(win32::last_error_text());
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return std::unexpected(win32::last_error_text());
  // A mapping of an empty file cannot be made.
  if (size.QuadPart == 0) return MappedFile(nullptr, 0);
  Handle mapping(::CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.get()) return std::unexpected(win32::last_error_text());
  void* data = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (!data) return std::unexpected(win32::last_error_text());
  return MappedFile(data, static_cast<std::size_t>(size.QuadPart));
}

MappedFile::~MappedFile() {
  if (data_) ::UnmapViewOfFile(data_);
}

}  // namespace quorix::platform
