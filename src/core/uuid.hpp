#pragma once
#include <string>

namespace quorix {

// A random version-4 UUID in lowercase hyphenated form, from the system's random source.
std::string uuid_v4();

}  // namespace quorix
