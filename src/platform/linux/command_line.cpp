/*
 * Copies the arguments main received, program name first, into strings as they are.
 */
#include "platform/command_line.hpp"

namespace quorix::platform {

std::vector<std::string> command_line(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace quorix::platform
