#pragma once
// Unpacking a downloaded ZIP archive, which the server names and may be hostile, into a
// folder: the launcher runs as administrator, so nothing in the archive may give a file
// to another user, make a program run with raised rights, or reach outside the folder.
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::software {

// Refuses an archive whose central directory is unreadable (messages::unreadable_zip) or
// declares more bytes than the folder's file system has free (messages::no_room).
std::expected<void, std::string> check_room(const std::filesystem::path& archive, const std::filesystem::path& folder);

// Runs the archive tool; its exit code, or the system's text when it cannot start. Files
// get the launcher's user as owner and their modes without setuid, setgid or sticky
// bits; execute bits stay.
std::expected<int, std::string> unpack_zip(const std::filesystem::path& archive, const std::filesystem::path& folder);

// Removes every symbolic link under the folder whose target resolves outside it, or does
// not resolve at all (a loop); links inside stay. Run after each unpacking.
std::expected<void, std::string> remove_links_leaving(const std::filesystem::path& folder);

}  // namespace quorix::software
