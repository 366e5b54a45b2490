#pragma once
// The content library: browsing the six categories, sticker filters, import and deletion.
// Every `folder` is one of the six category keys; a `subfolder` (a filter) is one plain
// name inside it, and what the page names never leads out of the library, whatever links
// lie inside it.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "muralix/content.hpp"

namespace quorix::muralix {

struct FilterItem {
  std::string name;
  std::size_t count = 0;  // images directly inside
};
ordered_json to_json(const FilterItem& item);

std::expected<std::vector<ContentItem>, std::string> list_content(const std::string& folder,
                                                                  const std::optional<std::string>& subfolder);
// Any folder (the camera's pictures folder): nothing is a default there; the system's
// text alone when it cannot be read.
std::expected<std::vector<ContentItem>, std::string> list_path_content(const std::string& path);
std::expected<std::vector<std::string>, std::string> list_subfolders(const std::string& folder);
std::expected<std::vector<FilterItem>, std::string> list_sticker_filters(const std::string& folder);

std::expected<void, std::string> create_subfolder(const std::string& folder, const std::string& name);
std::expected<void, std::string> delete_subfolder(const std::string& folder, const std::string& name);
std::expected<void, std::string> rename_subfolder(const std::string& folder, const std::string& old_name,
                                                  const std::string& new_name);

// The names the copies received, in order; fails only when nothing was imported.
std::expected<std::vector<std::string>, std::string> import_files(const std::vector<std::string>& source_paths,
                                                                  const std::string& folder,
                                                                  const std::optional<std::string>& subfolder);
std::expected<void, std::string> delete_file(const std::string& folder, const std::string& filename,
                                             const std::optional<std::string>& subfolder);

}  // namespace quorix::muralix
