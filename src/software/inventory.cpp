/*
 * Finds installed products in the machine-wide uninstall registry by a case-insensitive piece of
 * their display name. walk_view lists one registry view and hands each entry that has a display
 * name to a visitor. first_match tries the 64-bit view, then the 32-bit one, and stops at the
 * first hit. The batch lookup scans both views on two threads at once and then prefers the 64-bit
 * answer. read_details turns a matching entry into SoftwareDetails, and registry_string decodes
 * each value from UTF-16.
 */
#include "software/inventory.hpp"

#include <algorithm>
#include <thread>

#include "base/text.hpp"
#include "base/utf16.hpp"
#include "core/lowercase.hpp"

namespace quorix::software {

namespace reg = platform::registry;

namespace {

constexpr const char* views[] = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
};
// Used when DisplayVersion is absent or is not a text value, so a found product always has some
// version text.
constexpr const char* installed_without_version = "installé";

// Yields nullopt both for a missing value and for a value of a non-text type, because
// registry_string rejects other types.
std::optional<std::string> read_string(const std::string& key, const char* name) {
  auto value = reg::get_value(reg::Hive::local_machine, key, name);
  if (!value) return std::nullopt;
  return registry_string(*value);
}

// A value made only of whitespace counts as absent, but a non-blank value is returned untrimmed.
std::optional<std::string> non_blank(std::optional<std::string> s) {
  if (!s || text::trim(*s).empty()) return std::nullopt;
  return s;
}

SoftwareDetails read_details(const std::string& key) {
  SoftwareDetails d;
  // DisplayVersion does not go through non_blank. An absent value becomes "installé", while an
  // empty one stays "".
  d.version = read_string(key, "DisplayVersion").value_or(installed_without_version);
  d.install_location = non_blank(read_string(key, "InstallLocation"));
  d.uninstall_string = non_blank(read_string(key, "UninstallString"));
  d.quiet_uninstall_string = non_blank(read_string(key, "QuietUninstallString"));
  return d;
}

// Calls visit(entry key, display name) for every entry of the view that has a display
// name, in enumeration order, until visit returns false.
template <class Visit>
void walk_view(const char* view, Visit visit) {
  // A view that cannot be listed gives no entries and no error, so lookups simply find nothing
  // there.
  auto entries = reg::sub_keys(reg::Hive::local_machine, view);
  if (!entries) return;
  for (const auto& entry : *entries) {
    const std::string key = std::string(view) + "\\" + entry;
    auto name = read_string(key, "DisplayName");
    // Entries without a text DisplayName are never shown to visit. A blank name is still passed
    // on.
    if (!name) continue;
    if (!visit(key, *name)) return;
  }
}

std::optional<SoftwareDetails> first_match(const std::string& pattern) {
  // The pattern is lowered once and searched as a substring of each lowered name, so "steam"
  // matches "SteamVR". An empty pattern matches the first named entry.
  const std::string lowered = text::to_lower_unicode(pattern);
  std::optional<SoftwareDetails> found;
  for (const char* view : views) {
    walk_view(view, [&](const std::string& key, const std::string& name) {
      if (text::to_lower_unicode(name).find(lowered) == std::string::npos) return true;
      found = read_details(key);
      // Returning false ends the walk of this view at its first match.
      return false;
    });
    // The 32-bit view is walked only when the 64-bit view found nothing.
    if (found) break;
  }
  return found;
}

}  // namespace

ordered_json to_json(const SoftwareDetails& d) {
  // Absent fields become JSON null rather than being left out, so all four keys are always
  // present.
  auto opt = [](const std::optional<std::string>& s) { return s ? ordered_json(*s) : ordered_json(nullptr); };
  ordered_json out;
  out["version"] = d.version;
  out["install_location"] = opt(d.install_location);
  out["uninstall_string"] = opt(d.uninstall_string);
  out["quiet_uninstall_string"] = opt(d.quiet_uninstall_string);
  return out;
}

std::optional<std::string> registry_string(const reg::Value& value) {
  if (value.type != reg::Type::sz && value.type != reg::Type::expand_sz && value.type != reg::Type::multi_sz)
    return std::nullopt;
  auto text = utf16::to_utf8(utf16::from_le_bytes(value.data.data(), value.data.size()));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (value.type == reg::Type::multi_sz) std::replace(text.begin(), text.end(), '\0', '\n');
  return text;
}

std::optional<SoftwareDetails> get_software_details(const std::string& pattern) { return first_match(pattern); }

std::optional<std::string> check_software_version_by_name(const std::string& pattern) {
  auto d = first_match(pattern);
  if (!d) return std::nullopt;
  return d->version;
}

std::map<std::string, std::optional<SoftwareDetails>> batch_get_software_details(
    const std::vector<std::string>& patterns) {
  using Partial = std::map<std::string, SoftwareDetails>;
  std::vector<std::pair<std::string, std::string>> requests;
  std::map<std::string, std::optional<SoftwareDetails>> result;
  for (const auto& p : patterns) {
    // A repeated pattern gets one request. Every given pattern still gets a result slot, which
    // stays nullopt when nothing matches.
    if (result.emplace(p, std::nullopt).second) requests.emplace_back(p, text::to_lower_unicode(p));
  }
  // With no patterns, the empty map is returned without starting either thread.
  if (requests.empty()) return result;

  // One pass over each view, both views at once; each display name is lower-cased once
  // and compared only with the patterns still unanswered in that view.
  auto scan = [&requests](const char* view, Partial& partial) {
    walk_view(view, [&](const std::string& key, const std::string& name) {
      const std::string lowered = text::to_lower_unicode(name);
      std::optional<SoftwareDetails> details;
      for (const auto& [pattern, lowered_pattern] : requests) {
        // Each pattern keeps the first entry of the view that matches it. An entry's details are
        // read at most once, however many patterns it answers.
        if (partial.contains(pattern) || lowered.find(lowered_pattern) == std::string::npos) continue;
        if (!details) details = read_details(key);
        partial.emplace(pattern, *details);
      }
      // The walk of this view stops once every request has an answer in it.
      return partial.size() < requests.size();
    });
  };
  Partial wide, narrow;
  // Each thread writes only its own map and only reads requests, so the two share nothing they
  // modify.
  std::thread wide_worker(scan, views[0], std::ref(wide));
  std::thread narrow_worker(scan, views[1], std::ref(narrow));
  wide_worker.join();
  narrow_worker.join();

  // The 64-bit map is merged first, so the 32-bit one only fills slots still empty, the same order
  // first_match uses.
  for (const Partial* partial : {&wide, &narrow}) {
    for (const auto& [pattern, details] : *partial) {
      auto& slot = result[pattern];
      if (!slot) slot = details;
    }
  }
  return result;
}

std::vector<std::string> list_installed_software_names() {
  std::vector<std::string> names;
  for (const char* view : views) {
    walk_view(view, [&](const std::string&, const std::string& name) {
      // Blank names are skipped. Sorting and unique then merge names that appear in both views or
      // twice, comparing bytes case-sensitively.
      if (!text::trim(name).empty()) names.push_back(name);
      return true;
    });
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace quorix::software
