#pragma once
// Unpacking a downloaded ZIP archive, which the server names and may be hostile, into a
// folder: the launcher runs as administrator, so nothing in the archive may give a file
// to another user, make a program run with raised rights, or reach outside the folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::software {

// Refuses an archive whose central directory is unreadable (messages::unreadable_zip) or
// declares more bytes than the folder's file system has free (messages::no_room).
std::expected<void, std::string> check_room(const std::filesystem::path& archive, const std::filesystem::path& folder);

// How much an archive may unpack to beyond what its central directory declares. A ZIP
// whose directory under-declares its entries (the local headers hold the true sizes) is
// unpacked by the archive tool to the true size: the declared total is all that was
// checked against the free room, so nothing beyond it is let through.
inline constexpr std::uint64_t unpack_margin = 1 << 20;

// Why unpack_zip gave no exit code.
struct UnpackFailure {
  // False: the archive tool could not start, and `text` is the system's. True: the archive
  // was refused or the tool stopped, the folder emptied, and `text` says why
  // (messages::unreadable_zip, messages::unpacked_too_much).
  bool refused = false;
  std::string text;
};

// Runs the archive tool; its exit code. Files get the launcher's user as owner and their
// modes without setuid, setgid or sticky bits; execute bits stay. While it runs, what it
// has written to the folder is measured, and once that passes the size the central
// directory declares by unpack_margin, the tool is killed and the folder emptied.
std::expected<int, UnpackFailure> unpack_zip(const std::filesystem::path& archive, const std::filesystem::path& folder);

// Removes every symbolic link under the folder whose target resolves outside it, or does
// not resolve at all (a loop); links inside stay. Run after each unpacking.
std::expected<void, std::string> remove_links_leaving(const std::filesystem::path& folder);

}  // namespace quorix::software
