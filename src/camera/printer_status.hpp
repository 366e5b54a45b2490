#pragma once
// dnp_printer_drivers.json: which DNP driver models the last complete installation put in.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace quorix::camera {

struct DnpDriverInstallStatus {
  std::vector<std::string> installed_models;  // sorted, each once
  std::string message;
};
ordered_json to_json(const DnpDriverInstallStatus& s);

// In the data folder: Quorix under APPDATA, else under the working folder.
std::filesystem::path dnp_status_file();

// nullopt when the file is missing, too large, or not such a record.
std::optional<DnpDriverInstallStatus> read_dnp_status();
std::expected<void, std::string> write_dnp_status(const DnpDriverInstallStatus& status);

}  // namespace quorix::camera
