#pragma once
#include <expected>
#include <string>

namespace quorix::settings {

// Kiosk mode and always-on-top act on the window "main"; without it they do nothing.
std::expected<void, std::string> apply_kiosk_mode(bool enabled);
std::expected<void, std::string> set_always_on_top(bool enabled);

}  // namespace quorix::settings
