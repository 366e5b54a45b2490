#include "muralix/defaults.hpp"

#include <filesystem>
#include <system_error>

#include "muralix/content.hpp"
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
  const auto backup = defaults_folder(key);
  std::error_code ec;
  fs::create_directories(backup, ec);
  if (ec) return fail(messages::cannot_create_defaults_dir + ec.message());
  auto images = plain_files(category, true);
  if (!images) return fail(messages::cannot_read_source_dir + images.error());
  for (const auto& image : *images)
    if (auto copied = platform::copy_plain_file(image, backup / image.filename()); !copied)
      return fail(messages::cannot_backup_file + copied.error().text);
  return {};
}

}  // namespace

std::expected<void, std::string> init_defaults() {
  for (const auto& category : categories) {
    const auto folder = *category_folder(category.key);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(defaults_folder(category.key), ec)) || !fs::is_directory(folder, ec)) continue;
    if (auto done = back_up(category.key, folder); !done) return done;
  }
  return {};
}

bool has_defaults(const std::string& folder) {
  std::error_code ec;
  return category_folder(folder) && fs::is_directory(defaults_folder(folder), ec);
}

std::expected<void, std::string> restore_defaults(const std::string& folder) {
  const auto category = category_folder(folder);
  if (!category) return fail(messages::invalid_folder + folder);
  const auto backup = defaults_folder(folder);
  std::error_code ec;
  if (!fs::is_directory(backup, ec)) return fail(messages::no_defaults_backup);
  if (fs::exists(*category, ec)) {
    auto images = plain_files(*category, true);
    if (!images) return fail(messages::cannot_read_content_dir + images.error());
    for (const auto& image : *images)
      if (!fs::remove(image, ec) && ec) return fail(messages::cannot_remove_file + ec.message());
  } else if (fs::create_directories(*category, ec); ec) {
    return fail(messages::cannot_create_content_dir + ec.message());
  }
  auto saved = plain_files(backup, false);
  if (!saved) return fail(messages::cannot_read_defaults_dir + saved.error());
  for (const auto& file : *saved) {
    const auto target = *category / file.filename();
    // What has the name is replaced, never written through: a link there goes, not its target.
    if (fs::symlink_status(target, ec).type() != fs::file_type::directory) fs::remove(target, ec);
    if (auto copied = platform::copy_plain_file(file, target); !copied)
      return fail(messages::cannot_restore_file + copied.error().text);
  }
  return {};
}

}  // namespace quorix::muralix
