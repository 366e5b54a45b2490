/*
 * Finds Canon's activation tool by scanning fixed folders built from environment variables, starts
 * it detached, opens Canon addresses only once check_canon_url accepts them, and opens CCAPI PDFs
 * from the resource folder. Filesystem calls use the error_code forms, so an unreadable folder or
 * path counts as absent instead of throwing. Launch and open failures come back as texts built
 * from messages, ready to show.
 */
#include "camera/activation_tool.hpp"

#include <algorithm>
#include <vector>

#include "base/text.hpp"
#include "camera/activation_tool_messages.hpp"
#include "camera/activation_tool_urls.hpp"
#include "core/env.hpp"
#include "platform/default_handler.hpp"
#include "platform/process.hpp"

namespace quorix::camera {

namespace fs = std::filesystem;

namespace {

// A folder holding more entries than this is not where someone unpacked a download.
constexpr size_t max_listed = 10000;

// An environment variable and the folder name joined below its value.
struct Place {
  const char* variable;
  const char* below;
};
// The order here is the search order; the first tool found wins.
constexpr Place places[] = {
    {"USERPROFILE", "Downloads"}, {"USERPROFILE", "Documents"},   {"USERPROFILE", "Desktop"},
    {"PROGRAMFILES", "Canon"},    {"PROGRAMFILES(X86)", "Canon"}, {"LOCALAPPDATA", "Quorix"},
};

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool begins_with_ccapi(const std::string& name) {
  // Needs at least five characters and compares them ASCII case-insensitively, e.g. "CCAPI_v1.4"
  // matches and "cca" does not.
  return name.size() >= 5 && text::iequals_ascii(std::string_view(name).substr(0, 5), "ccapi");
}

std::vector<std::string> ccapi_subfolders(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // Iteration stops at the first error, keeping the names gathered so far, and once max_listed
  // matching names are collected.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && names.size() < max_listed; it.increment(ec)) {
    std::error_code type;
    const auto name = it->path().filename().string();
    // The name test runs first, so is_directory is asked only about matching names; an error there
    // counts as not a folder.
    if (begins_with_ccapi(name) && it->is_directory(type)) names.push_back(name);
  }
  // Sorting makes the pick repeatable, since directory_iterator order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::optional<fs::path> find_activation_tool() {
  for (const auto& place : places) {
    const auto base = env::get(place.variable);
    // An unset or empty variable skips the place, so a bare relative folder such as "Downloads" is
    // never searched from the working folder.
    if (!base || base->empty()) continue;
    const fs::path folder = fs::path(*base) / place.below;
    for (const auto& name : ccapi_subfolders(folder)) {
      auto tool = folder / name / "CCAPI Activation Tool" / "Windows" / "CCAPI Activation Tool.exe";
      if (is_file(tool)) return tool;
    }
  }
  return std::nullopt;
}

std::expected<std::string, std::string> launch_activation_tool(const std::optional<std::string>& explicit_path) {
  fs::path tool;
  // A path of only white space counts as absent; otherwise the path is used as given, untrimmed.
  if (explicit_path && !text::trim(*explicit_path).empty()) {
    tool = *explicit_path;
  } else {
    auto found = find_activation_tool();
    if (!found) return std::unexpected(messages::tool_not_found);
    tool = *found;
  }
  // The found path is checked again, and the refusal names the path that was tried.
  if (!is_file(tool)) return std::unexpected(messages::file_not_found + tool.string());
  platform::process::Options options;
  options.no_window = false;
  options.working_dir = tool.parent_path();
  if (auto started = platform::process::spawn_detached(tool.string(), {}, options); !started)
    return std::unexpected(messages::tool_not_started + started.error());
  // On success the caller gets the path that was started.
  return tool.string();
}

std::expected<void, std::string> open_canon_url(const std::string& url) {
  if (auto allowed = check_canon_url(url, canon_domains()); !allowed) return allowed;
  if (auto opened = platform::open_with_default_handler(url); !opened)
    return std::unexpected(messages::url_not_opened + opened.error());
  return {};
}

std::expected<fs::path, std::string> resource_folder() {
  // The variable wins only when set and non-empty; otherwise, e.g. /opt/q/bin/quorix gives
  // /opt/q/share/quorix.
  if (auto dir = env::get("QUORIX_RESOURCE_DIR"); dir && !dir->empty()) return fs::path(*dir);
  auto exe = platform::process::current_executable();
  if (!exe) return std::unexpected(exe.error());
  return exe->parent_path().parent_path() / "share" / "quorix";
}

std::expected<void, std::string> open_ccapi_pdf(const std::string& which) {
  const char* file = nullptr;
  // Only these two exact, case-sensitive values are known; anything else is refused with the value
  // appended.
  if (which == "operation") file = "CameraControlAPI_OperationGuide_EN.pdf";
  if (which == "reference") file = "CameraControlAPI_Reference_v140_EN.pdf";
  if (!file) return std::unexpected(messages::unknown_document + which);
  auto folder = resource_folder();
  if (!folder) return std::unexpected(messages::resource_dir + folder.error());
  std::error_code ec;
  // An absolute path keeps the address handed to the default handler independent of the working
  // folder; if that fails, the joined path is used as is.
  fs::path pdf = fs::absolute(*folder / "docs" / file, ec);
  if (ec) pdf = *folder / "docs" / file;
  if (!is_file(pdf)) return std::unexpected(messages::file_not_found + pdf.string());
  if (auto opened = platform::open_with_default_handler(pdf.string()); !opened)
    return std::unexpected(messages::pdf_not_opened + opened.error());
  return {};
}

}  // namespace quorix::camera
