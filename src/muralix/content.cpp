/*
 * Lists a folder's images as ContentItem records, counts them and collects entry names, using
 * directory iterators with error codes rather than exceptions. own_type classifies each entry
 * without following links, and is_image_entry builds on it, so list_images and count_images both
 * leave out links to images.
 */
#include "muralix/content.hpp"

#include "muralix/rules.hpp"

namespace quorix::muralix {

namespace fs = std::filesystem;

ordered_json to_json(const ContentItem& item) {
  return {{"name", item.name}, {"path", item.path}, {"size", item.size}, {"is_default", item.is_default}};
}

fs::file_type own_type(const fs::directory_entry& entry) {
  std::error_code ec;
  // Checked first because is_directory and is_regular_file follow links; a link to a folder
  // therefore reports symlink, not directory.
  if (entry.is_symlink(ec)) return fs::file_type::symlink;
  if (ec) return fs::file_type::none;
  if (entry.is_directory(ec)) return fs::file_type::directory;
  if (entry.is_regular_file(ec)) return fs::file_type::regular;
  return ec ? fs::file_type::none : fs::file_type::unknown;
}

namespace {

// An image of the folder: a regular file (not a link to one) with an image extension.
bool is_image_entry(const fs::directory_entry& entry) {
  return own_type(entry) == fs::file_type::regular && is_image_name(entry.path().filename());
}

}  // namespace

std::expected<std::vector<ContentItem>, std::string> list_images(const fs::path& folder,
                                                                 const std::set<std::string>& defaults) {
  std::error_code ec;
  // exists also returns false when the check itself fails, so such a folder lists as empty too.
  if (!fs::exists(folder, ec)) return std::vector<ContentItem>{};
  std::vector<ContentItem> items;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!is_image_entry(*it)) continue;
    std::error_code size_ec;
    const auto size = it->file_size(size_ec);
    auto name = to_text(it->path().filename());
    const bool is_default = defaults.contains(name);
    // A size that fails to read becomes 0 while the item is still listed.
    items.push_back({std::move(name), to_text(it->path()), size_ec ? 0 : static_cast<std::uint64_t>(size), is_default});
  }
  if (ec) return std::unexpected(ec.message());
  return items;
}

std::set<std::string> entry_names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.insert(to_text(it->path().filename()));
  return names;
}

std::size_t count_images(const fs::path& folder) {
  std::size_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (is_image_entry(*it)) ++count;
  // An error partway drops the partial count: three images followed by a failing step give 0.
  return ec ? 0 : count;
}

}  // namespace quorix::muralix
