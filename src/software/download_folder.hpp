#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::software {

// The private folder downloads land in and installers run from: quorix_install in the
// system's temporary folder for this user. When another user holds that name (their
// folder, a link, a folder others may write in), a new private folder beside it is used
// for this download instead. The system's text when neither can be had.
std::expected<std::filesystem::path, std::string> download_folder();

}  // namespace quorix::software
