#pragma once
// The files that register the launcher with the runtime: its application manifest, its input
// action manifest and one binding file per tracker role, rewritten whenever a connection opens.
#include <array>
#include <expected>
#include <filesystem>
#include <string>

#include "base/json.hpp"
#include "vr/connection.hpp"

namespace quorix::vr {

inline constexpr const char* app_key = "com.quorix.launcher";
inline constexpr const char* action_set = "/actions/quorix";

// The seven boolean actions, in the order of their flags.
inline constexpr std::array<const char*, 7> action_names = {
    "/actions/quorix/in/trigger",        "/actions/quorix/in/grip",           "/actions/quorix/in/menu",
    "/actions/quorix/in/trackpad_click", "/actions/quorix/in/trackpad_touch", "/actions/quorix/in/thumb",
    "/actions/quorix/in/system"};

// The tracker roles that get bindings, "handed" first.
inline constexpr std::array<const char*, 17> binding_roles = {
    "handed",      "left_foot", "right_foot", "left_shoulder", "right_shoulder", "left_elbow",
    "right_elbow", "left_knee", "right_knee", "left_ankle",    "right_ankle",    "left_wrist",
    "right_wrist", "waist",     "chest",      "camera",        "keyboard"};

// Set once per process from QUORIX_LEGACY_ONLY and QUORIX_INPUT_DEBUG.
bool legacy_only();
bool input_debug();

std::filesystem::path input_folder();

// Members sorted by name, as the files are written.
json application_manifest(const std::filesystem::path& executable, bool with_actions);
json action_manifest();
json binding_file(const std::string& role);
std::string binding_file_name(const std::string& role);

// Writes the manifest and registers the process under the launcher's key; failures are
// written to standard error only.
void register_identity(Connection& c);

// Writes `value` as two-space JSON, atomically, creating the folder.
std::expected<void, std::string> write_json_file(const std::filesystem::path& path, const json& value);

}  // namespace quorix::vr
