#pragma once
// Which printer drivers Windows has: the print spooler's driver and printer keys in the
// registry first, then PowerShell's printer cmdlets for what the registry did not show.
#include <expected>
#include <string>
#include <vector>

namespace quorix::camera {

// The patterns (as given) that some driver name contains, without regard to case. A
// pattern found in the registry costs no PowerShell run; the others are asked of PowerShell
// in parallel, a few at a time, each run bounded in time.
std::vector<std::string> find_printer_drivers(const std::vector<std::string>& patterns);
bool check_printer_driver_installed(const std::string& pattern);

// The driver names under the spooler's two driver keys, sorted, each once.
std::vector<std::string> list_printer_driver_names();

// Removes the driver through PowerShell; "Impossible de désinstaller le driver '<name>'"
// when PowerShell reports a failure.
std::expected<void, std::string> uninstall_printer_driver(const std::string& name);

}  // namespace quorix::camera
