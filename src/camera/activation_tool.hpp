#pragma once
// Canon's CCAPI Activation Tool, found where operators usually leave it and started on
// request, and the two CCAPI documents shipped with the launcher.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace quorix::camera {

// The first <folder>\<subfolder>\CCAPI Activation Tool\Windows\CCAPI Activation Tool.exe
// whose subfolder's name begins with "ccapi" (any case), searching the user's Downloads,
// Documents and Desktop, Canon's folders under both program-files folders, then the
// launcher's own folder under LOCALAPPDATA. Subfolders are taken in name order.
std::optional<std::filesystem::path> find_activation_tool();

// Starts the tool at `explicit_path`, or the one found when that is null or blank, with its
// own folder as working folder, without waiting. The path started.
std::expected<std::string, std::string> launch_activation_tool(const std::optional<std::string>& explicit_path);

// Opens an address of Canon's domains in the default browser.
std::expected<void, std::string> open_canon_url(const std::string& url);

// The folder holding what the launcher ships beside its program: QUORIX_RESOURCE_DIR, else
// share/quorix beside the program's bin folder.
std::expected<std::filesystem::path, std::string> resource_folder();

// Opens the "operation" guide or the "reference" of CCAPI from the resource folder's docs.
std::expected<void, std::string> open_ccapi_pdf(const std::string& which);

}  // namespace quorix::camera
