#pragma once
// Keyed hashing with the system's cryptographic provider.
#include <array>
#include <cstdint>
#include <string_view>

namespace quorix::platform {

// HMAC-SHA256 of the data under the key.
std::array<std::uint8_t, 32> hmac_sha256(std::string_view key, std::string_view data);

// Whether the two texts are equal, in a time that does not depend on where they differ.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace quorix::platform
