/*
 * Derives a machine identifier and a host name from system tools and the environment.
 * get_machine_id tries wmic's disk serial and product UUID, then the first getmac adapter address,
 * then machine_id.txt in the data folder, and only then makes and stores a random UUID, so its
 * result can change if a tool starts or stops answering. The two parsers take raw tool output and
 * serve the lookups here.
 */
#include "settings/identity.hpp"

#include <vector>

#include "base/text.hpp"
#include "base/utf16.hpp"
#include "core/env.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"
#include "core/uuid.hpp"
#include "platform/process.hpp"

namespace quorix::settings {

namespace {

std::optional<std::string> tool_output(const std::string& program, const std::vector<std::string>& args) {
  platform::process::Options options;
  options.no_window = true;
  // Bounds each tool's run to 15 seconds; any failure of the run yields no output.
  options.timeout = std::chrono::seconds(15);
  auto out = platform::process::run(program, args, options);
  if (!out) return std::nullopt;
  return std::move(out->out);
}

std::optional<std::string> hardware_id() {
  std::vector<std::string> found;
  if (auto out = tool_output("wmic", {"diskdrive", "get", "SerialNumber", "/value"}))
    if (auto v = wmic_property(*out, "SerialNumber")) found.push_back(*v);
  if (auto out = tool_output("wmic", {"csproduct", "get", "UUID", "/value"}))
    if (auto v = wmic_property(*out, "UUID")) found.push_back(*v);
  if (found.empty()) return std::nullopt;
  // With both values found the id reads serial|uuid; with only one, it is that value alone.
  std::string joined = found[0];
  for (size_t i = 1; i < found.size(); ++i) joined += "|" + found[i];
  return joined;
}

}  // namespace

std::optional<std::string> wmic_property(std::string_view output, std::string_view property) {
  // wmic writes UTF-16 with a byte-order mark into a pipe (Wine's always does).
  std::string decoded;
  if (output.starts_with("\xFF\xFE")) {
    output.remove_prefix(2);
    decoded = utf16::to_utf8(
        utf16::from_le_bytes(reinterpret_cast<const std::uint8_t*>(output.data()), output.size() / 2 * 2));
    output = decoded;
  } else if (output.starts_with("\xEF\xBB\xBF")) {
    output.remove_prefix(3);
  }
  const std::string prefix = std::string(property) + "=";
  for (auto line : text::split_lines(output)) {
    line = text::trim(line);
    if (!line.starts_with(prefix)) continue;
    auto value = text::trim(line.substr(prefix.size()));
    // A line such as "SerialNumber=" with an empty value is skipped, so a later line may still
    // match.
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

std::optional<std::string> first_adapter_address(std::string_view csv) {
  for (auto line : text::split_lines(csv)) {
    // Only the first CSV column, the adapter address, is kept; surrounding quotes are stripped
    // next.
    auto field = line.substr(0, line.find(','));
    field = text::trim(field);
    while (!field.empty() && field.front() == '"') field.remove_prefix(1);
    while (!field.empty() && field.back() == '"') field.remove_suffix(1);
    field = text::trim(field);
    // Skips N/A rows and addresses starting 00-00-00, taking the first remaining adapter.
    if (field.empty() || field == "N/A" || field.starts_with("00-00-00")) continue;
    // getmac's dashes become colons, so 0A-1B-2C becomes 0A:1B:2C.
    return text::replace_all(field, "-", ":");
  }
  return std::nullopt;
}

std::string get_machine_id() {
  if (auto id = hardware_id()) return *id;
  if (auto out = tool_output("getmac", {"/fo", "csv", "/nh"}))
    if (auto mac = first_adapter_address(*out)) return *mac;

  const auto stored = folders::data_folder() / "machine_id.txt";
  if (auto content = files::read(stored)) return text::trimmed(*content);

  std::string id = uuid_v4();
  // Storing the new id is best-effort; if it fails this call still returns it, but the next call
  // makes a different one.
  if (files::ensure_folder(stored.parent_path())) (void)files::write_atomic(stored, id);
  return id;
}

std::string get_hostname() {
  if (auto name = env::get("COMPUTERNAME")) {
    auto t = text::trimmed(*name);
    if (!t.empty()) return t;
  }
  if (auto out = tool_output("hostname", {})) {
    auto t = text::trimmed(*out);
    if (!t.empty()) return t;
  }
  return "Machine";
}

}  // namespace quorix::settings
