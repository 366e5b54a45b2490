#pragma once
// Putting a fully prepared folder in the place of an installed one: an update that fails
// at any point before must leave the installed folder whole, and one that succeeds must
// never leave the place empty for a reader (the launcher starting the game) to find.
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::platform {

// Exchanges the two folders' names, in the same parent folder: afterwards `installed`
// holds what `staged` held and `staged` holds the old content. On Linux this is one atomic
// rename (RENAME_EXCHANGE); on Windows, which has none for folders, three renames, undone
// when one fails. Neither path may be a link. The system's text on failure, with both
// folders as they were.
std::expected<void, std::string> exchange_folders(const std::filesystem::path& staged,
                                                  const std::filesystem::path& installed);

}  // namespace quorix::platform
