/*
 * Reads and changes the current user's Windows Run value. A string value means start-up is on;
 * enabling writes the running executable's path, and disabling deletes the value.
 */
#include "settings/startup_entry.hpp"

#include "platform/process.hpp"
#include "platform/registry.hpp"

namespace quorix::settings {

namespace reg = platform::registry;

namespace {
constexpr const char* run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* value_name = "QuorixLauncher";
}  // namespace

bool get_windows_startup() {
  auto value = reg::get_value(reg::Hive::current_user, run_key, value_name);
  return value && (value->type == reg::Type::sz || value->type == reg::Type::expand_sz);
}

std::expected<void, std::string> set_windows_startup(bool enabled) {
  // Opening the key with set-value access first reports a denied key before anything is looked up
  // or changed.
  if (auto opened = reg::open_key(reg::Hive::current_user, run_key, reg::access_set_value); !opened) return opened;
  if (enabled) {
    auto exe = platform::process::current_executable();
    if (!exe) return std::unexpected(exe.error());
    return reg::set_value(reg::Hive::current_user, run_key, value_name, reg::Value::string(exe->string()));
  }
  auto removed = reg::delete_value(reg::Hive::current_user, run_key, value_name);
  // A value that is already absent counts as disabled.
  if (!removed && !reg::is_not_found(removed.error())) return removed;
  return {};
}

}  // namespace quorix::settings
