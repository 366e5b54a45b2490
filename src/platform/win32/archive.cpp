/*
 * Builds the path of tar.exe inside the system folder, or gives an empty string when that folder
 * is unknown.
 */
#include "platform/archive.hpp"

#include "platform/win32/system_folders.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

std::string archive_tool() {
  const std::wstring folder = win32::system_folder();
  return folder.empty() ? std::string() : win32::narrow(folder + L"\\tar.exe");
}

}  // namespace quorix::platform
