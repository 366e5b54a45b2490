#pragma once
// The library's folders as the commands reach them: `Import` or `Export`, the category, a
// filter, and the defaults backup, each opened without passing through a link and held
// while a command works in it. A link or junction at any of them is refused as a
// traversal: what the library deletes, restores or renames stays inside it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/held_folder.hpp"

namespace quorix::muralix {

// The category's folder, or its `subfolder` when one is named (already checked to be a
// plain name). Nullopt when it does not exist and `create` is false; with `create`,
// whatever is missing is made. An unknown key, a link, or the system's text otherwise.
std::expected<std::optional<platform::HeldFolder>, std::string> hold_category(std::string_view key,
                                                                              std::string_view subfolder, bool create);

// The category's defaults backup, in the same way.
std::expected<std::optional<platform::HeldFolder>, std::string> hold_backup(std::string_view key, bool create);

}  // namespace quorix::muralix
