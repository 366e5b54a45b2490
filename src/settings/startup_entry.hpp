#pragma once
#include <expected>
#include <string>

namespace quorix::settings {

// The Windows start-up entry: value QuorixLauncher in the current user's Run key.
bool get_windows_startup();
std::expected<void, std::string> set_windows_startup(bool enabled);

}  // namespace quorix::settings
