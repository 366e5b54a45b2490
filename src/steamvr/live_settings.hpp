#pragma once
// The running SteamVR's own settings store, reached through its runtime module while SteamVR
// runs. The tracker subsystem owns the runtime connection and installs the opener at start-up;
// code here only uses it, so that the two subsystems never depend on each other in a cycle.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace quorix::steamvr {

// Each call takes the runtime's connection lock for its own duration only. Errors are the
// runtime's settings error codes (never 0).
class LiveSettings {
 public:
  virtual ~LiveSettings() = default;

  virtual std::expected<bool, int> get_bool(const std::string& section, const std::string& key) = 0;
  virtual std::expected<std::int32_t, int> get_int32(const std::string& section, const std::string& key) = 0;
  virtual std::expected<float, int> get_float(const std::string& section, const std::string& key) = 0;
  // The value's bytes as the runtime gives them: not checked for UTF-8 here.
  virtual std::expected<std::string, int> get_string(const std::string& section, const std::string& key) = 0;

  virtual std::expected<void, int> set_bool(const std::string& section, const std::string& key, bool value) = 0;
  virtual std::expected<void, int> set_int32(const std::string& section, const std::string& key,
                                             std::int32_t value) = 0;
  virtual std::expected<void, int> set_float(const std::string& section, const std::string& key, float value) = 0;
  virtual std::expected<void, int> set_string(const std::string& section, const std::string& key,
                                              const std::string& value) = 0;
  virtual std::expected<void, int> remove_key(const std::string& section, const std::string& key) = 0;
};

// Opens the live settings of the running SteamVR, or null when no connection can be made
// (SteamVR down, runtime missing, interface refused).
using LiveSettingsOpener = std::function<std::unique_ptr<LiveSettings>()>;

// Installed once by the tracker subsystem; tests install their own fake.
void set_live_settings_opener(LiveSettingsOpener opener);

// Null when no opener is installed or the opener gives none.
std::unique_ptr<LiveSettings> open_live_settings();

}  // namespace quorix::steamvr
