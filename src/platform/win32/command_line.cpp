/*
 * Gives the program's arguments as narrowed strings, parsed from the process's wide command line,
 * and falls back to argv when that parsing fails.
 */
#include "platform/command_line.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/system_text.hpp"

namespace quorix::platform {

std::vector<std::string> command_line(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(win32::narrow(wide[i]));
  // The array from CommandLineToArgvW is freed as one block.
  LocalFree(wide);
  return out;
}

}  // namespace quorix::platform
