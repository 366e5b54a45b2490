/*
 * Keeps a backup of each category's top-level images in a defaults folder and copies it back on
 * request. Every folder is reached through hold_category and hold_backup, and plain_files lists
 * only regular, non-link entries. init_defaults backs up each category that has a folder and no
 * backup entry; restore_defaults first deletes the category's current top-level images, then
 * copies every regular file of the backup in, returning at the first failure.
 */
#include "muralix/defaults.hpp"

#include <filesystem>
#include <system_error>

#include "muralix/content.hpp"
#include "muralix/held.hpp"
#include "muralix/messages.hpp"
#include "muralix/rules.hpp"
#include "platform/plain_files.hpp"

namespace quorix::muralix {

namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// The regular files at the top of `folder` (images only when asked); links are never taken.
std::expected<std::vector<fs::path>, std::string> plain_files(const fs::path& folder, bool images_only) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    if (own_type(*it) == fs::file_type::regular && (!images_only || is_image_name(it->path().filename())))
      files.push_back(it->path());
  if (ec) return fail(ec.message());
  return files;
}

std::expected<void, std::string> back_up(std::string_view key, const fs::path& category) {
  // Holding with create makes whatever is missing of the backup path; an empty result even then is
  // reported with the missing-directory text.
  auto backup = hold_backup(key, true);
  if (!backup) return fail(std::move(backup.error()));
  if (!*backup)
    return fail(messages::cannot_create_defaults_dir +
                std::make_error_code(std::errc::no_such_file_or_directory).message());
  auto images = plain_files(category, true);
  // Only images are copied into the backup; filters and other files of the category stay out of
  // it.
  if (!images) return fail(messages::cannot_read_source_dir + images.error());
  for (const auto& image : *images)
    if (auto copied = platform::copy_plain_file(image, (*backup)->path() / image.filename()); !copied)
      return fail(messages::cannot_backup_file + copied.error().text);
  return {};
}

}  // namespace

std::expected<void, std::string> init_defaults() {
  for (const auto& category : categories) {
    std::error_code ec;
    // symlink_status counts any entry at the backup path, a dangling link included, as a backup,
    // so that category is skipped and never rebuilt.
    if (fs::exists(fs::symlink_status(defaults_folder(category.key), ec))) continue;
    auto held = hold_category(category.key, "", false);
    if (!held) return fail(std::move(held.error()));
    // A category with no folder has nothing to back up and is skipped, not created.
    if (!*held) continue;
    if (auto done = back_up(category.key, (*held)->path()); !done) return done;
  }
  return {};
}

bool has_defaults(const std::string& folder) {
  auto backup = hold_backup(folder, false);
  // False both when no backup exists and when holding it fails.
  return backup && *backup;
}

std::expected<void, std::string> restore_defaults(const std::string& folder) {
  if (!category_folder(folder)) return fail(messages::invalid_folder + folder);
  auto backup = hold_backup(folder, false);
  if (!backup) return fail(std::move(backup.error()));
  if (!*backup) return fail(messages::no_defaults_backup);
  // Created if missing, so a restore can rebuild a category whose folder is gone.
  auto held = hold_category(folder, "", true);
  if (!held) return fail(std::move(held.error()));
  if (!*held)
    return fail(messages::cannot_create_content_dir +
                std::make_error_code(std::errc::no_such_file_or_directory).message());
  const auto category = (*held)->path();
  auto images = plain_files(category, true);
  if (!images) return fail(messages::cannot_read_content_dir + images.error());
  std::error_code ec;
  for (const auto& image : *images)
    if (!fs::remove(image, ec) && ec) return fail(messages::cannot_remove_file + ec.message());
  // Every regular file of the backup is copied back, images or not, while only images were removed
  // above.
  auto saved = plain_files((*backup)->path(), false);
  if (!saved) return fail(messages::cannot_read_defaults_dir + saved.error());
  for (const auto& file : *saved) {
    const auto target = category / file.filename();
    // What has the name is replaced, never written through: a link there goes, not its target.
    if (fs::symlink_status(target, ec).type() != fs::file_type::directory) fs::remove(target, ec);
    if (auto copied = platform::copy_plain_file(file, target); !copied)
      return fail(messages::cannot_restore_file + copied.error().text);
  }
  return {};
}

}  // namespace quorix::muralix
