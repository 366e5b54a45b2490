#pragma once
// What the machine-wide uninstall registry says is installed: the 64-bit view first,
// then the 32-bit one, entries matched by a piece of their display name.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "platform/registry.hpp"

namespace quorix::software {

struct SoftwareDetails {
  std::string version;
  std::optional<std::string> install_location;
  std::optional<std::string> uninstall_string;
  std::optional<std::string> quiet_uninstall_string;
};

ordered_json to_json(const SoftwareDetails& d);

// A registry value as text: REG_SZ and REG_EXPAND_SZ literally, REG_MULTI_SZ joined with
// line feeds, invalid UTF-16 replaced and trailing NULs dropped; other types are absent.
std::optional<std::string> registry_string(const platform::registry::Value& value);

std::optional<SoftwareDetails> get_software_details(const std::string& pattern);
std::optional<std::string> check_software_version_by_name(const std::string& pattern);
std::map<std::string, std::optional<SoftwareDetails>> batch_get_software_details(
    const std::vector<std::string>& patterns);
std::vector<std::string> list_installed_software_names();

}  // namespace quorix::software
