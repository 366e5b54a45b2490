#pragma once
// Deleting one listed image: the entry of that name directly inside the folder it was
// listed from, never what a link there leads to.
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::muralix {

// Removes `name` (one plain component) inside `folder`: file_not_found when nothing has
// the name, a traversal when it is a link that leads out of the folder, refused when it is
// a folder. A link that stays inside goes as a link.
std::expected<void, std::string> remove_listed_file(const std::filesystem::path& folder, const std::string& name);

}  // namespace quorix::muralix
