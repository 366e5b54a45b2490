/*
 * Maps the category keys to folders under the games folder. It also converts between UTF-8 text
 * and paths, and holds the name checks the commands apply.
 */
#include "muralix/rules.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "core/folders.hpp"

namespace quorix::muralix {

namespace fs = std::filesystem;

fs::path library_root() { return folders::games_folder(); }

std::optional<fs::path> category_folder(std::string_view key) {
  // Example: "save" gives root/Export/save; an unknown key such as "music" gives nullopt.
  const auto* it = std::ranges::find(categories, key, &Category::key);
  if (it == categories.end()) return std::nullopt;
  return library_root() / it->parent / it->key;
}

fs::path defaults_folder(std::string_view key) { return library_root() / "Import" / ".defaults" / key; }

fs::path settings_file() { return library_root() / "GlobalSettings.json"; }

// The bytes are copied unchanged into a u8string, so the path holds exactly the UTF-8 it was
// given.
fs::path from_text(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string to_text(const fs::path& path) {
  const auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

bool is_image_name(const fs::path& name) {
  static constexpr std::string_view images[] = {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp", ".tga"};
  const auto extension = to_text(name.extension());
  // extension() keeps the dot, and the match ignores ASCII case only, so "a.JPG" matches; a bare
  // ".png" has an empty extension and is not an image.
  return std::ranges::any_of(images, [&](std::string_view e) { return text::iequals_ascii(extension, e); });
}

bool is_plain_component(std::string_view name) {
  // ".." anywhere is refused, so "a..b.png" fails as well.
  return name.find_first_of("/\\") == std::string_view::npos && name.find("..") == std::string_view::npos;
}

bool is_valid_subfolder(std::string_view subfolder) { return is_plain_component(subfolder); }

bool is_valid_filter_name(std::string_view name) {
  return !name.empty() && name.front() != '.' && is_plain_component(name);
}

fs::path numbered_name(const fs::path& name, unsigned n) {
  // Example: ("photo.png", 2) gives "photo_2.png", and "archive.tar.gz" gives "archive.tar_2.gz".
  auto numbered = to_text(name.stem()) + "_" + std::to_string(n);
  return from_text(numbered + to_text(name.extension()));
}

}  // namespace quorix::muralix
