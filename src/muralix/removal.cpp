/*
 * Removes one named entry from a folder. It first checks that the entry exists without following
 * links, and that both the folder and the entry canonicalize. It also checks that the entry's real
 * location lies directly in the folder.
 */
#include "muralix/removal.hpp"

#include <system_error>

#include "muralix/messages.hpp"
#include "muralix/rules.hpp"

namespace quorix::muralix {

namespace fs = std::filesystem;

std::expected<void, std::string> remove_listed_file(const fs::path& folder, const std::string& name) {
  auto fail = [](std::string text) { return std::unexpected(std::move(text)); };
  const auto entry = folder / from_text(name);
  std::error_code ec;
  const auto type = fs::symlink_status(entry, ec).type();
  if (!fs::exists(fs::file_status(type))) return fail(messages::file_not_found + name);
  const auto dir = fs::canonical(folder, ec);
  if (ec) return fail(messages::directory_not_found + ec.message());
  const auto resolved = fs::canonical(entry, ec);
  if (ec) return fail(messages::file_not_found + name);
  // A link that leads outside the folder, or into a subfolder, is refused here even though the
  // removal would not follow it.
  if (resolved.parent_path() != dir) return fail(messages::path_traversal);
  // The type comes from symlink_status, so only a real directory is refused; a link to one is
  // removed as a link.
  if (type == fs::file_type::directory)
    return fail(messages::cannot_delete_file + std::make_error_code(std::errc::is_a_directory).message());
  // Removing the name never follows it: a link is removed as a link.
  if (!fs::remove(entry, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  // A false from remove with no error means the entry vanished after the checks; that case is
  // reported as no such file.
  if (ec) return fail(messages::cannot_delete_file + ec.message());
  return {};
}

}  // namespace quorix::muralix
