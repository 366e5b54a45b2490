#pragma once
// The layout of the Muralix content library and the rules on the names it is handed.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::muralix {

struct Category {
  std::string_view key;     // the `folder` argument of the commands
  std::string_view parent;  // "Import" or "Export" under the library root
};

// In the order the page shows them and init_defaults walks them.
inline constexpr std::array<Category, 6> categories{{
    {"backgrounds", "Import"},
    {"stickers", "Import"},
    {"banners", "Import"},
    {"photo", "Import"},
    {"save", "Export"},
    {"print", "Export"},
}};

// The library root: the games folder, where Muralix itself is installed beside it.
std::filesystem::path library_root();
// The category's folder, nullopt for a key outside the six.
std::optional<std::filesystem::path> category_folder(std::string_view key);
// Where the images that came with the installation are kept, for every category.
std::filesystem::path defaults_folder(std::string_view key);
std::filesystem::path settings_file();

// A path handed over as UTF-8 text, and back.
std::filesystem::path from_text(std::string_view utf8);
std::string to_text(const std::filesystem::path& path);

// jpg, jpeg, png, gif, bmp, webp and tga, in any case.
bool is_image_name(const std::filesystem::path& name);
// One plain name inside a folder: no separator of either system and no "..".
bool is_plain_component(std::string_view name);
// A subfolder argument: empty (the category itself) or a plain component.
bool is_valid_subfolder(std::string_view subfolder);
// A filter's name: a non-empty plain component that is not hidden (no leading ".").
bool is_valid_filter_name(std::string_view name);

// The n-th candidate for a copy of `name` when its own name is taken: "<stem>_<n>.<ext>",
// "<stem>_<n>" for a name without extension.
std::filesystem::path numbered_name(const std::filesystem::path& name, unsigned n);

}  // namespace quorix::muralix
