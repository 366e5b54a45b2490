#pragma once
#include <string>
#include <vector>

namespace quorix::platform {

// The program's arguments in UTF-8, whatever code page the system hands main() on Windows.
std::vector<std::string> command_line(int argc, char** argv);

}  // namespace quorix::platform
