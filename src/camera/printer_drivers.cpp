/*
 * Answers whether printer drivers matching given texts are installed, lists the installed driver
 * names, and removes a driver. A lookup first reads the registry's driver and printer keys,
 * matching each pattern as a case-insensitive substring. Only the patterns still unfound go to
 * PowerShell, which asks Get-PrinterDriver and Get-Printer with a wildcard match. Lookups and
 * removal share run_powershell and its 60-second limit.
 */
#include "camera/printer_drivers.hpp"

#include <algorithm>
#include <optional>
#include <thread>

#include "base/text.hpp"
#include "camera/printer_messages.hpp"
#include "camera/printer_powershell.hpp"
#include "core/lowercase.hpp"
#include "platform/registry.hpp"
#include "software/inventory.hpp"

namespace quorix::camera {

namespace reg = platform::registry;
using namespace std::chrono_literals;

namespace {

constexpr const char* driver_keys[] = {
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3",
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-4",
};
// Each printer names its driver in a value; printer_driver reads it, so that a driver can be found
// through a printer that uses it.
constexpr const char* printer_keys[] = {
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers",
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers",
};
// PowerShell runs at once at most, so a long list cannot start hundreds of them.
constexpr size_t parallel_runs = 8;
// A run that passes this limit counts as not found, or as a failed uninstall.
constexpr auto powershell_limit = 60s;

struct Request {
  std::string pattern;
  std::string lowered;
  // Set by mark during the registry pass, or by one PowerShell worker afterwards.
  bool found = false;
};

// Marks the requests whose pattern `name` contains; true once all are found.
bool mark(std::vector<Request>& requests, const std::string& name) {
  const std::string lowered = text::to_lower_unicode(name);
  bool all = true;
  for (auto& r : requests) {
    // Once found, a request stays found. For example, the name "DNP DS-RX1" lowers to "dnp ds-rx1"
    // and marks a request for "ds-rx1".
    if (!r.found && lowered.find(r.lowered) != std::string::npos) r.found = true;
    // all is computed over every request, not only those marked now, so true means nothing is left
    // to look for.
    all = all && r.found;
  }
  return all;
}

std::optional<std::string> printer_driver(const std::string& printer_key) {
  // The first of the two value names that holds a registry string decides.
  for (const char* value : {"Printer Driver", "DriverName"}) {
    auto v = reg::get_value(reg::Hive::local_machine, printer_key, value);
    if (!v) continue;
    if (auto s = software::registry_string(*v)) return s;
  }
  return std::nullopt;
}

bool found_in_registry(std::vector<Request>& requests) {
  for (const char* key : driver_keys) {
    auto drivers = reg::sub_keys(reg::Hive::local_machine, key);
    if (!drivers) continue;
    // Returns as soon as every request is marked, skipping the remaining keys.
    for (const auto& name : *drivers)
      if (mark(requests, name)) return true;
  }
  for (const char* key : printer_keys) {
    auto printers = reg::sub_keys(reg::Hive::local_machine, key);
    if (!printers) continue;
    for (const auto& printer : *printers) {
      auto driver = printer_driver(std::string(key) + "\\" + printer);
      if (driver && mark(requests, *driver)) return true;
    }
  }
  return false;
}

bool found_by_powershell(const std::string& pattern) {
  const std::string like = ps_contains_pattern(pattern);
  const std::string script =
      "$d = Get-PrinterDriver -ErrorAction SilentlyContinue | Where-Object { $_.Name -like " + like +
      " }; $q = Get-Printer -ErrorAction SilentlyContinue | Where-Object { $_.DriverName -like " + like +
      " }; if ($d -or $q) { 'ok' }";
  auto out = run_powershell(script, powershell_limit);
  // Only the exact trimmed output "ok" counts. A failed start, a timeout or any other output reads
  // as not found.
  return out && !out->timed_out && text::trim(out->out) == "ok";
}

}  // namespace

std::vector<std::string> find_printer_drivers(const std::vector<std::string>& patterns) {
  std::vector<Request> requests;
  for (const auto& p : patterns) {
    // A duplicate pattern is kept once, at its first position, so the result follows
    // first-occurrence order.
    if (std::none_of(requests.begin(), requests.end(), [&](const Request& r) { return r.pattern == p; }))
      requests.push_back({p, text::to_lower_unicode(p)});
  }
  // Empty input skips every lookup and yields an empty list.
  if (!requests.empty() && !found_in_registry(requests)) {
    std::vector<Request*> missing;
    for (auto& r : requests)
      if (!r.found) missing.push_back(&r);
    for (size_t start = 0; start < missing.size(); start += parallel_runs) {
      // Each jthread joins when workers goes out of scope at the end of the batch, so at most
      // parallel_runs PowerShell processes run at once. For example, 20 missing patterns run in
      // batches of 8, 8 and 4. Each worker writes only its own Request.
      std::vector<std::jthread> workers;
      for (size_t i = start; i < std::min(missing.size(), start + parallel_runs); ++i)
        workers.emplace_back([r = missing[i]] { r->found = found_by_powershell(r->pattern); });
    }
  }
  std::vector<std::string> found;
  for (const auto& r : requests)
    if (r.found) found.push_back(r.pattern);
  return found;
}

bool check_printer_driver_installed(const std::string& pattern) { return !find_printer_drivers({pattern}).empty(); }

std::vector<std::string> list_printer_driver_names() {
  std::vector<std::string> names;
  for (const char* key : driver_keys) {
    auto drivers = reg::sub_keys(reg::Hive::local_machine, key);
    if (drivers) names.insert(names.end(), drivers->begin(), drivers->end());
  }
  // The same driver can appear under both Version-3 and Version-4; sorting and then unique leave
  // each name once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::expected<void, std::string> uninstall_printer_driver(const std::string& name) {
  auto out =
      run_powershell("Remove-PrinterDriver -Name " + ps_exact_name(name) + " -ErrorAction Stop", powershell_limit);
  if (!out) return std::unexpected(out.error());
  // An error starting PowerShell passes through as it is. A timeout or a non-zero exit gives the
  // uninstall_failed text, followed by the name and a closing quote.
  if (out->timed_out || out->exit_code != 0) return std::unexpected(messages::uninstall_failed + name + "'");
  return {};
}

}  // namespace quorix::camera
