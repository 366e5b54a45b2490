#pragma once
// Reading and copying files whose names come from outside (the page, a USB drive): only
// plain files are touched, never through a link at their name, and a copy never lands on
// an existing entry.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quorix::platform {

// The whole file at `path`. Refused with the system's text when its name is a link (on
// Windows: any reparse point), when it is not a regular file (a folder, a pipe, a device:
// none is ever read from or waited on), or when it holds more than `max_bytes`.
std::expected<std::vector<std::uint8_t>, std::string> read_plain_file(const std::filesystem::path& path,
                                                                      std::size_t max_bytes);

struct CopyFailure {
  // The target's name was taken (a file, a folder or a link, even a dangling one): the
  // caller may try another name. Nothing was written.
  bool name_taken = false;
  std::string text;  // the system's text
};

// Copies the regular file at `source` (refused like read_plain_file when its name is a
// link or it is not a regular file) to a new file at `target`, created exclusively: an
// existing entry at that name is never opened or replaced. A failed copy leaves no
// target behind.
std::expected<void, CopyFailure> copy_plain_file(const std::filesystem::path& source,
                                                 const std::filesystem::path& target);

}  // namespace quorix::platform
