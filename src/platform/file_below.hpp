#pragma once
// Reading a file of a folder by its path relative to the folder, where others may change
// the folder's content at any moment (a link put in place of a name between a check and
// the open). The file is opened once, no link on the way is followed, and what was opened
// is checked, not the name.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quorix::platform {

struct BelowFailure {
  enum class Kind {
    absent,      // nothing has that name, or a part of the path before its end is no folder
    not_a_file,  // a folder, a pipe, a device
    link,        // the name or a folder on the way is a link (Windows: any reparse point),
                 // or the path has an empty, "." or ".." part: it could lead out of the folder
    too_large,
    unreadable,
  };
  Kind kind;
  std::string text;  // the system's text
};

// The bytes of the regular file at `relative` below `folder`, at most `max_bytes`. Linux
// opens each part of the path relative to the folder before it, never following a link;
// Windows opens the file itself, not a link at its name, then compares the file's final
// path with the folder's, so that a junction on the way is refused too. `folder` itself is
// taken as given, links in its own path included.
std::expected<std::vector<std::uint8_t>, BelowFailure> read_file_below(const std::filesystem::path& folder,
                                                                       const std::filesystem::path& relative,
                                                                       std::size_t max_bytes);

}  // namespace quorix::platform
