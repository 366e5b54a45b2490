#pragma once
// Installing DNP's printer-driver packages that the Software page names: each package for
// the running Windows version is downloaded and unpacked, and its INF files (else its x64
// setup programs) are installed in one raised run per kind. Progress goes out as
// install_event under the id "dnp-printer-drivers".
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace quorix::camera {

struct DnpDriverPackage {
  std::string model;
  std::optional<std::string> url_windows11, filename_windows11, url_windows10, filename_windows10;
};

// Windows 11 from build 22000 on, as CurrentBuildNumber in the registry says.
bool is_windows11();

// Each failing package is noted and the next one taken; the command fails with the summary
// of every failure, and only a complete success rewrites the status file. One installation
// runs at a time: a second one waits for the first.
std::expected<void, std::string> install_dnp_printer_drivers(const std::vector<DnpDriverPackage>& packages);

}  // namespace quorix::camera
