#pragma once
// What the self-updater needs of the operating system.
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::platform {

// The key of this build's entry in the update manifest's packages: "linux-x86_64",
// "windows-x86_64".
const char* update_package_platform();

// Exchanges the contents of two folders of the same file system so that each path names
// the other's tree afterwards, in one step where the system can (no moment without a
// tree at either path). The system's error text on failure, both folders untouched.
std::expected<void, std::string> exchange_folders(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace quorix::platform
