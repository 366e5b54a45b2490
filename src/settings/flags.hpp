#pragma once
#include <expected>
#include <optional>
#include <string>

namespace quorix::settings {

// Start-up options kept as one-character files in the data folder. Opt-in flags are on
// only for "1"; opt-out flags are off only for "0".
enum class Flag {
  kiosk_on_startup,
  steamvr_on_startup,
  steamvr_hidden_on_startup,
  mouse_control_on_startup,
  dnp_hot_folder_on_startup
};

bool get_flag(Flag flag);
std::expected<void, std::string> set_flag(Flag flag, bool enabled);

// Reads flag file content by the family's rule; nullopt content means absent or unreadable.
bool flag_value(Flag flag, const std::optional<std::string>& content);

}  // namespace quorix::settings
