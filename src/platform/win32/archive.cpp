#include "platform/archive.hpp"

namespace quorix::platform {

const char* archive_tool() { return "tar"; }

}  // namespace quorix::platform
