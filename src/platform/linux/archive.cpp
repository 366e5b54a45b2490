/*
 * Names the archive program to run on Linux: bsdtar, found by name.
 */
#include "platform/archive.hpp"

namespace quorix::platform {

std::string archive_tool() { return "bsdtar"; }

}  // namespace quorix::platform
