#pragma once
#include <cstddef>
#include <string>

namespace quorix::platform::random {

// Bytes from the operating system's random source.
void fill(void* buffer, std::size_t size);
// A random version-4 UUID in lowercase hyphenated form.
std::string uuid_v4();

}  // namespace quorix::platform::random
