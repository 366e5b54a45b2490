#include "muralix/library.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/lowercase.hpp"
#include "muralix/free_names.hpp"
#include "muralix/messages.hpp"
#include "muralix/rules.hpp"
#include "platform/file_tree.hpp"

namespace quorix::muralix {

namespace fs = std::filesystem;

ordered_json to_json(const FilterItem& item) { return {{"name", item.name}, {"count", item.count}}; }

namespace {

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

std::expected<fs::path, std::string> checked_category(const std::string& folder) {
  auto category = category_folder(folder);
  if (!category) return fail(messages::invalid_folder + folder);
  return *category;
}

// The category folder and, when given, its subfolder, after the common checks.
std::expected<fs::path, std::string> checked_folder(const std::string& folder,
                                                    const std::optional<std::string>& subfolder) {
  auto category = checked_category(folder);
  if (!category) return category;
  const auto sub = subfolder.value_or("");
  if (!is_valid_subfolder(sub)) return fail(messages::invalid_subfolder);
  return sub.empty() ? *category : *category / from_text(sub);
}

bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The canonical form of `entry`, which must be `name` directly inside the canonical
// `parent`: a link, anywhere on the way, that leads elsewhere is a traversal.
std::expected<fs::path, std::string> resolve_child(const fs::path& parent, const std::string& name,
                                                   const char* not_found) {
  std::error_code ec;
  auto resolved = fs::canonical(parent / from_text(name), ec);
  if (ec) return fail(not_found + ec.message());
  if (resolved.parent_path() != parent) return fail(messages::path_traversal);
  return resolved;
}

std::expected<fs::path, std::string> canonical_folder(const fs::path& folder) {
  std::error_code ec;
  auto resolved = fs::canonical(folder, ec);
  if (ec) return fail(messages::directory_not_found + ec.message());
  return resolved;
}

// The folder a subfolder names, resolved, when it lies directly inside the category.
std::expected<fs::path, std::string> contained_folder(const fs::path& category, const std::string& subfolder) {
  auto base = canonical_folder(category);
  if (!base || subfolder.empty()) return base;
  return resolve_child(*base, subfolder, messages::directory_not_found);
}

}  // namespace

std::expected<std::vector<ContentItem>, std::string> list_content(const std::string& folder,
                                                                  const std::optional<std::string>& subfolder) {
  auto dir = checked_folder(folder, subfolder);
  if (!dir) return std::unexpected(dir.error());
  auto items = list_images(*dir, entry_names(defaults_folder(folder)));
  if (!items) return fail(messages::cannot_read_directory + items.error());
  return items;
}

std::expected<std::vector<ContentItem>, std::string> list_path_content(const std::string& path) {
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
    if (name.starts_with('.') || own_type(*it) != fs::file_type::directory) continue;
    found.push_back(it->path());
  }
  if (ec) return fail(ec.message());
  return found;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> list_subfolders(const std::string& folder) {
  auto category = checked_category(folder);
  if (!category) return std::unexpected(category.error());
  auto found = visible_subfolders(*category);
  if (!found) return std::unexpected(found.error());
  std::vector<std::string> names;
  for (const auto& path : *found) names.push_back(to_text(path.filename()));
  std::ranges::sort(names);
  return names;
}

std::expected<std::vector<FilterItem>, std::string> list_sticker_filters(const std::string& folder) {
  auto category = checked_category(folder);
  if (!category) return std::unexpected(category.error());
  auto found = visible_subfolders(*category);
  if (!found) return std::unexpected(found.error());
  std::vector<std::pair<std::string, FilterItem>> keyed;
  for (const auto& path : *found) {
    auto name = to_text(path.filename());
    keyed.push_back({text::to_lower_unicode(name), FilterItem{std::move(name), count_images(path)}});
  }
  std::ranges::sort(keyed, {}, &std::pair<std::string, FilterItem>::first);
  std::vector<FilterItem> filters;
  for (auto& [key, item] : keyed) filters.push_back(std::move(item));
  return filters;
}

std::expected<void, std::string> create_subfolder(const std::string& folder, const std::string& name) {
  auto category = checked_category(folder);
  if (!category) return std::unexpected(category.error());
  if (!is_valid_filter_name(name)) return fail(messages::invalid_subfolder_name);
  std::error_code ec;
  fs::create_directories(*category / from_text(name), ec);
  if (ec) return fail(messages::cannot_create_subfolder + ec.message());
  return {};
}

std::expected<void, std::string> delete_subfolder(const std::string& folder, const std::string& name) {
  auto category = checked_category(folder);
  if (!category) return std::unexpected(category.error());
  if (!is_valid_filter_name(name)) return fail(messages::invalid_subfolder_name);
  auto base = canonical_folder(*category);
  if (!base) return std::unexpected(base.error());
  auto filter = resolve_child(*base, name, messages::filter_not_found);
  if (!filter) return std::unexpected(filter.error());
  // The entry itself: a link among filters goes, never what it leads to.
  if (auto removed = platform::remove_tree(*base / from_text(name)); !removed)
    return fail(messages::cannot_delete_filter + removed.error());
  return {};
}

std::expected<void, std::string> rename_subfolder(const std::string& folder, const std::string& old_name,
                                                  const std::string& new_name) {
  auto category = checked_category(folder);
  if (!category) return std::unexpected(category.error());
  if (!is_valid_filter_name(old_name) || !is_valid_filter_name(new_name)) return fail(messages::invalid_subfolder_name);
  const auto from = *category / from_text(old_name);
  const auto to = *category / from_text(new_name);
  if (!entry_exists(from)) return fail(messages::filter_not_found + old_name);
  if (entry_exists(to)) return fail(messages::filter_exists);
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return fail(messages::cannot_rename_filter + ec.message());
  return {};
}

std::expected<std::vector<std::string>, std::string> import_files(const std::vector<std::string>& source_paths,
                                                                  const std::string& folder,
                                                                  const std::optional<std::string>& subfolder) {
  auto dir = checked_folder(folder, subfolder);
  if (!dir) return std::unexpected(dir.error());
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return fail(messages::cannot_create_directory + ec.message());
  auto category = category_folder(folder);
  auto target = contained_folder(*category, subfolder.value_or(""));
  if (!target) return std::unexpected(target.error());

  std::vector<std::string> created;
  std::string errors;
  auto error = [&](std::string text) {
    if (!errors.empty()) errors += messages::error_separator;
    errors += text;
  };
  for (const auto& text : source_paths) {
    const auto source = from_text(text);
    std::error_code type_ec;
    if (fs::symlink_status(source, type_ec).type() != fs::file_type::regular) {
      error(messages::not_a_file + text);
    } else if (!is_image_name(source.filename())) {
      error(messages::not_an_image + text);
    } else if (!source.has_filename()) {
      error(messages::invalid_file_name + text);
    } else if (auto name = copy_under_free_name(source, *target)) {
      created.push_back(std::move(*name));
    } else {
      error(messages::cannot_copy + text + ": " + name.error());
    }
  }
  if (created.empty() && !errors.empty()) return fail(std::move(errors));
  return created;
}

std::expected<void, std::string> delete_file(const std::string& folder, const std::string& filename,
                                             const std::optional<std::string>& subfolder) {
  auto category = checked_category(folder);
  if (!category) return std::unexpected(category.error());
  if (filename.empty() || !is_plain_component(filename)) return fail(messages::invalid_filename);
  const auto sub = subfolder.value_or("");
  if (!is_valid_subfolder(sub)) return fail(messages::invalid_subfolder);
  auto dir = contained_folder(*category, sub);
  if (!dir) return std::unexpected(dir.error());
  const auto entry = *dir / from_text(filename);
  if (!entry_exists(entry)) return fail(messages::file_not_found + filename);
  std::error_code ec;
  const auto resolved = fs::canonical(entry, ec);
  if (ec) return fail(messages::file_not_found + filename);
  if (resolved.parent_path() != *dir) return fail(messages::path_traversal);
  if (fs::symlink_status(entry, ec).type() == fs::file_type::directory)
    return fail(messages::cannot_delete_file + std::make_error_code(std::errc::is_a_directory).message());
  // Removing the name never follows it: a link is removed as a link.
  if (!fs::remove(entry, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  if (ec) return fail(messages::cannot_delete_file + ec.message());
  return {};
}

}  // namespace quorix::muralix
