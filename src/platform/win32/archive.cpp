#include "platform/archive.hpp"

#include <windows.h>

#include "platform/win32/system_text.hpp"

namespace quorix::platform {

std::string archive_tool() {
  const UINT size = ::GetSystemDirectoryW(nullptr, 0);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const UINT length = ::GetSystemDirectoryW(folder.data(), size);
  if (length == 0 || length >= size) return {};
  folder.resize(length);
  return win32::narrow(folder + L"\\tar.exe");
}

}  // namespace quorix::platform
