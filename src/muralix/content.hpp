#pragma once
// Listing the images of a folder: the content items the page shows.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace quorix::muralix {

// The entry's own type, a link counting as a link and never as what it leads to; taken from
// the listing itself where the system reports it there, without another system call.
std::filesystem::file_type own_type(const std::filesystem::directory_entry& entry);

struct ContentItem {
  std::string name;
  std::string path;
  std::uint64_t size = 0;  // 0 when it cannot be read
  bool is_default = false;
};
ordered_json to_json(const ContentItem& item);

// The image files at the top of `folder`, in the order the system lists them, marked as
// defaults when their name is in `defaults`. Links are not images of the folder and are
// left out. An absent folder lists as empty; the system's text when it cannot be read.
std::expected<std::vector<ContentItem>, std::string> list_images(const std::filesystem::path& folder,
                                                                 const std::set<std::string>& defaults = {});

// The names of every entry at the top of `folder`; none when it is absent or unreadable.
std::set<std::string> entry_names(const std::filesystem::path& folder);

// The number of image files at the top of `folder`; 0 when it cannot be read.
std::size_t count_images(const std::filesystem::path& folder);

}  // namespace quorix::muralix
