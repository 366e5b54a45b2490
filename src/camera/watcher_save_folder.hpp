#pragma once
// Where photos land: the folder stored in the data folder, else a default under the
// user's pictures.
#include <expected>
#include <optional>
#include <string>

namespace quorix::camera {

// The stored folder, trimmed; none when the file is absent, unreadable or blank.
std::optional<std::string> stored_save_folder();
// %USERPROFILE%/Pictures/Quorix/Canon, else <LOCALAPPDATA, HOME or .>/Quorix/Canon.
std::string default_save_folder();
std::string save_folder_or_default();

// Trims and checks the folder, creates it and the data folder, stores it, and points the
// session in progress and the status record at it.
std::expected<void, std::string> set_save_folder(const std::string& folder);

}  // namespace quorix::camera
