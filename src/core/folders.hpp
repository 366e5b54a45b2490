#pragma once
#include <filesystem>

namespace quorix::folders {

// Quorix under APPDATA, else HOME, else ".". Readers never create it; writers call ensure().
std::filesystem::path data_folder();
// Quorix/Games under LOCALAPPDATA, else HOME, else ".".
std::filesystem::path games_folder();

}  // namespace quorix::folders
