#pragma once
#include <cstddef>

namespace quorix::platform::random {

// Bytes from the operating system's random source.
void fill(void* buffer, std::size_t size);

}  // namespace quorix::platform::random
