/*
 * Implements the library commands over folders held through hold_category and hold_backup: listing
 * the images of a category or filter, listing and counting filters, creating, renaming and
 * deleting filters, importing files and deleting one. Each command checks the category key and
 * names with the rules functions before touching the file system, then works under the held
 * folder's path. Deletions and renames act on entries themselves so that links are removed rather
 * than followed, and imports copy through copy_under_free_name so no file is overwritten.
 */
#include "muralix/library.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/lowercase.hpp"
#include "muralix/free_names.hpp"
#include "muralix/held.hpp"
#include "muralix/messages.hpp"
#include "muralix/removal.hpp"
#include "muralix/rules.hpp"
#include "platform/file_tree.hpp"
#include "platform/new_name.hpp"

namespace quorix::muralix {

namespace fs = std::filesystem;

ordered_json to_json(const FilterItem& item) { return {{"name", item.name}, {"count", item.count}}; }

namespace {

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

bool entry_exists(const fs::path& path) {
  std::error_code ec;
  // symlink_status looks at the entry itself, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(path, ec));
}

// The canonical form of `entry`, which must be `name` directly inside the canonical
// `parent`: a link that leads elsewhere is a traversal.
std::expected<fs::path, std::string> resolve_child(const fs::path& parent, const std::string& name,
                                                   const char* not_found) {
  std::error_code ec;
  // canonical resolves every link and fails when the target is missing, giving the not_found text
  // followed by the system's.
  auto resolved = fs::canonical(parent / from_text(name), ec);
  if (ec) return fail(not_found + ec.message());
  // A link that resolves into another folder is refused even when its target exists; one leading
  // to a sibling inside parent passes.
  if (resolved.parent_path() != parent) return fail(messages::path_traversal);
  return resolved;
}

std::expected<fs::path, std::string> canonical_folder(const fs::path& folder) {
  std::error_code ec;
  auto resolved = fs::canonical(folder, ec);
  if (ec) return fail(messages::directory_not_found + ec.message());
  return resolved;
}

// The held folder of a command that needs it to exist; `missing` + the system's text when it does not.
std::expected<platform::HeldFolder, std::string> existing(
    std::expected<std::optional<platform::HeldFolder>, std::string> held, const std::string& missing) {
  if (!held) return fail(std::move(held.error()));
  // An empty optional means the folder does not exist, and becomes the caller's missing text.
  if (!*held) return fail(missing);
  return std::move(**held);
}

std::string not_found_text() { return std::make_error_code(std::errc::no_such_file_or_directory).message(); }

}  // namespace

std::expected<std::vector<ContentItem>, std::string> list_content(const std::string& folder,
                                                                  const std::optional<std::string>& subfolder) {
  const auto sub = subfolder.value_or("");
  // The subfolder is checked only for a known key; an unknown key goes on to hold_category, which
  // reports it as an invalid folder.
  if (category_folder(folder) && !is_valid_subfolder(sub)) return fail(messages::invalid_subfolder);
  auto held = hold_category(folder, sub, false);
  if (!held) return std::unexpected(held.error());
  // A category or filter without a folder lists as empty rather than failing.
  if (!*held) return std::vector<ContentItem>{};
  std::set<std::string> defaults;
  // Defaults are the backup's entry names; with no backup, or one that fails to open, nothing is
  // marked default.
  if (auto backup = hold_backup(folder, false); backup && *backup) defaults = entry_names((*backup)->path());
  auto items = list_images((*held)->path(), defaults);
  if (!items) return fail(messages::cannot_read_directory + items.error());
  // Named as the page knows the folder, not by the descriptor it was read through.
  auto shown = *category_folder(folder);
  if (!sub.empty()) shown /= from_text(sub);
  // An item a.png in filter Sub gets the category's folder joined with Sub and then a.png.
  for (auto& item : *items) item.path = to_text(shown / from_text(item.name));
  return items;
}

std::expected<std::vector<ContentItem>, std::string> list_path_content(const std::string& path) {
  // No defaults are passed, so every item's is_default is false, and the path is read as given,
  // with no held folder.
  return list_images(from_text(path));
}

namespace {

// The visible subfolders of a category: not hidden, real folders (a link is not a filter).
std::expected<std::vector<fs::path>, std::string> visible_subfolders(const fs::path& category) {
  std::vector<fs::path> found;
  std::error_code ec;
  if (!fs::exists(category, ec)) return found;
  fs::directory_iterator it(category, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const auto name = to_text(it->path().filename());
    // Names starting with a dot are skipped as hidden, as are links and files.
    if (name.starts_with('.') || own_type(*it) != fs::file_type::directory) continue;
    found.push_back(it->path());
  }
  if (ec) return fail(ec.message());
  return found;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> list_subfolders(const std::string& folder) {
  auto held = hold_category(folder, "", false);
  if (!held) return std::unexpected(held.error());
  if (!*held) return std::vector<std::string>{};
  auto found = visible_subfolders((*held)->path());
  if (!found) return std::unexpected(found.error());
  std::vector<std::string> names;
  for (const auto& path : *found) names.push_back(to_text(path.filename()));
  // Sorted by the names' byte order, unlike the filter list, which sorts by lowercase.
  std::ranges::sort(names);
  return names;
}

std::expected<std::vector<FilterItem>, std::string> list_sticker_filters(const std::string& folder) {
  auto held = hold_category(folder, "", false);
  if (!held) return std::unexpected(held.error());
  if (!*held) return std::vector<FilterItem>{};
  auto found = visible_subfolders((*held)->path());
  if (!found) return std::unexpected(found.error());
  std::vector<std::pair<std::string, FilterItem>> keyed;
  for (const auto& path : *found) {
    auto name = to_text(path.filename());
    // The lowercase name is the sort key, so Beach sorts between apple and cat.
    keyed.push_back({text::to_lower_unicode(name), FilterItem{std::move(name), count_images(path)}});
  }
  std::ranges::sort(keyed, {}, &std::pair<std::string, FilterItem>::first);
  std::vector<FilterItem> filters;
  for (auto& [key, item] : keyed) filters.push_back(std::move(item));
  return filters;
}

std::expected<void, std::string> create_subfolder(const std::string& folder, const std::string& name) {
  if (!category_folder(folder)) return fail(messages::invalid_folder + folder);
  if (!is_valid_filter_name(name)) return fail(messages::invalid_subfolder_name);
  // With create, the category and the filter are made when missing; the held folder itself is not
  // used.
  auto held = hold_category(folder, name, true);
  if (!held) return std::unexpected(held.error());
  return {};
}

std::expected<void, std::string> delete_subfolder(const std::string& folder, const std::string& name) {
  if (!category_folder(folder)) return fail(messages::invalid_folder + folder);
  if (!is_valid_filter_name(name)) return fail(messages::invalid_subfolder_name);
  auto held = existing(hold_category(folder, "", false), messages::directory_not_found + not_found_text());
  if (!held) return std::unexpected(held.error());
  // Canonicalized so that resolve_child can compare the filter's resolved parent with it.
  auto base = canonical_folder(held->path());
  if (!base) return std::unexpected(base.error());
  auto filter = resolve_child(*base, name, messages::filter_not_found);
  if (!filter) return std::unexpected(filter.error());
  // The entry itself, through the held folder: a link among filters goes, never what it leads to.
  if (auto removed = platform::remove_tree(held->path() / from_text(name)); !removed)
    return fail(messages::cannot_delete_filter + removed.error());
  return {};
}

std::expected<void, std::string> rename_subfolder(const std::string& folder, const std::string& old_name,
                                                  const std::string& new_name) {
  if (!category_folder(folder)) return fail(messages::invalid_folder + folder);
  if (!is_valid_filter_name(old_name) || !is_valid_filter_name(new_name)) return fail(messages::invalid_subfolder_name);
  // A missing category is reported as the filter not being found, with the old name.
  auto held = existing(hold_category(folder, "", false), messages::filter_not_found + old_name);
  if (!held) return std::unexpected(held.error());
  const auto from = held->path() / from_text(old_name);
  if (!entry_exists(from)) return fail(messages::filter_not_found + old_name);
  // One step that never replaces: a filter made under the new name meanwhile stays.
  auto renamed = platform::rename_to_new_name(from, held->path() / from_text(new_name));
  if (!renamed) return fail(messages::cannot_rename_filter + renamed.error());
  // An empty result means the new name was already taken; the old filter is left as it was.
  if (!*renamed) return fail(messages::filter_exists);
  return {};
}

std::expected<std::vector<std::string>, std::string> import_files(const std::vector<std::string>& source_paths,
                                                                  const std::string& folder,
                                                                  const std::optional<std::string>& subfolder) {
  const auto sub = subfolder.value_or("");
  if (!category_folder(folder)) return fail(messages::invalid_folder + folder);
  if (!is_valid_subfolder(sub)) return fail(messages::invalid_subfolder);
  // With create, the category and filter are made when missing, so importing into a new filter
  // creates it.
  auto held = existing(hold_category(folder, sub, true), messages::cannot_create_directory + not_found_text());
  if (!held) return std::unexpected(held.error());

  std::vector<std::string> created;
  std::string errors;
  // The first error is added alone and each later one after the separator: A, then A, separator,
  // B.
  auto error = [&](std::string text) {
    if (!errors.empty()) errors += messages::error_separator;
    errors += text;
  };
  for (const auto& text : source_paths) {
    const auto source = from_text(text);
    std::error_code type_ec;
    // symlink_status does not follow links, so a link to an image is refused as not a file, as is
    // a path that does not exist.
    if (fs::symlink_status(source, type_ec).type() != fs::file_type::regular) {
      error(messages::not_a_file + text);
    } else if (!is_image_name(source.filename())) {
      error(messages::not_an_image + text);
    } else if (!source.has_filename()) {
      error(messages::invalid_file_name + text);
    } else if (auto name = copy_under_free_name(source, held->path())) {
      created.push_back(std::move(*name));
    } else {
      error(messages::cannot_copy + text + ": " + name.error());
    }
  }
  // With one of three files copied, only its name is returned and the two errors are dropped; with
  // none copied, the joined errors fail the call. An empty source list returns an empty success.
  if (created.empty() && !errors.empty()) return fail(std::move(errors));
  return created;
}

std::expected<void, std::string> delete_file(const std::string& folder, const std::string& filename,
                                             const std::optional<std::string>& subfolder) {
  if (!category_folder(folder)) return fail(messages::invalid_folder + folder);
  // The file name must be one non-empty plain component, checked before any folder is held.
  if (filename.empty() || !is_plain_component(filename)) return fail(messages::invalid_filename);
  const auto sub = subfolder.value_or("");
  if (!is_valid_subfolder(sub)) return fail(messages::invalid_subfolder);
  auto held = existing(hold_category(folder, sub, false), messages::directory_not_found + not_found_text());
  if (!held) return std::unexpected(held.error());
  // The removal itself is left to remove_listed_file, under the held folder's path.
  return remove_listed_file(held->path(), filename);
}

}  // namespace quorix::muralix
