/*
 * Maps a category key to folder path parts under the library root and opens them as a HeldFolder,
 * creating them when asked. hold_category and hold_backup both look the key up in categories and
 * pass the parts to hold, which turns each FolderRefusal into an empty optional, a path-traversal
 * error or the system's text.
 */
#include "muralix/held.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "muralix/messages.hpp"
#include "muralix/rules.hpp"

namespace quorix::muralix {

namespace {

std::expected<std::optional<platform::HeldFolder>, std::string> hold(const std::vector<std::string_view>& parts,
                                                                     bool create) {
  const auto root = library_root();
  if (create) {
    // The games folder itself is the machine's layout, links included.
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return std::unexpected(messages::cannot_create_directory + ec.message());
  }
  auto held = platform::HeldFolder::open(root, parts, create);
  if (held) return std::optional(std::move(*held));
  // A missing folder is not an error but an empty optional; each caller decides whether that
  // fails.
  switch (held.error().kind) {
    case platform::FolderRefusal::missing: return std::nullopt;
    case platform::FolderRefusal::link: return std::unexpected(messages::path_traversal);
    case platform::FolderRefusal::failed: break;
  }
  return std::unexpected(messages::cannot_read_directory + held.error().text);
}

const Category* category_of(std::string_view key) {
  // Looks up by the key member; the result is compared with end(), and an unknown key gives
  // nullptr.
  const auto* it = std::ranges::find(categories, key, &Category::key);
  return it == categories.end() ? nullptr : it;
}

}  // namespace

std::expected<std::optional<platform::HeldFolder>, std::string> hold_category(std::string_view key,
                                                                              std::string_view subfolder, bool create) {
  const auto* category = category_of(key);
  if (!category) return std::unexpected(messages::invalid_folder + std::string(key));
  // The category's parent (Import or Export) comes first, then the key, then the filter when one
  // is named.
  std::vector<std::string_view> parts{category->parent, category->key};
  if (!subfolder.empty()) parts.push_back(subfolder);
  return hold(parts, create);
}

std::expected<std::optional<platform::HeldFolder>, std::string> hold_backup(std::string_view key, bool create) {
  const auto* category = category_of(key);
  if (!category) return std::unexpected(messages::invalid_folder + std::string(key));
  // Backups of all categories share Import/.defaults, each under its own key, whatever the
  // category's parent.
  return hold({"Import", ".defaults", category->key}, create);
}

}  // namespace quorix::muralix
