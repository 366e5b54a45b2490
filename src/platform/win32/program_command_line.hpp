#pragma once
// The command line CreateProcessW takes for a program and its argument list, built so that
// the program sees exactly those arguments once its runtime splits the line (the rules of
// CommandLineToArgvW and the Microsoft C runtime).
#include <string>
#include <vector>

namespace quorix::platform::win32 {

std::wstring command_line(const std::string& program, const std::vector<std::string>& args);

}  // namespace quorix::platform::win32
