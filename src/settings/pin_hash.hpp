#pragma once
// The slow, salted hash operator PINs are kept under: PBKDF2 with HMAC-SHA256. A PIN has
// few possible values, so what matters is that each guess costs time.
#include <array>
#include <cstdint>
#include <string_view>

namespace quorix::settings {

// One 32-byte block of PBKDF2-HMAC-SHA256 (iterations of at least 1).
std::array<std::uint8_t, 32> pbkdf2_sha256(std::string_view password, std::string_view salt, std::uint32_t iterations);

}  // namespace quorix::settings
