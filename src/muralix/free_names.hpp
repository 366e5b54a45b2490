#pragma once
// Copies that never overwrite: each lands under the first name that is free in its folder.
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::muralix {

// How many numbered names are tried before a copy gives up: a folder holding that many
// copies of one name is not a case to serve.
inline constexpr unsigned max_numbered_names = 100000;

// Copies the regular file `source` into `folder` under its own name, or the first free
// numbered name (numbered_name); the name it received, or the system's text. A name is
// free when no entry has it, a dangling link included, and the new file is created
// exclusively, so an entry appearing meanwhile only moves the copy to the next name.
std::expected<std::string, std::string> copy_under_free_name(const std::filesystem::path& source,
                                                             const std::filesystem::path& folder);

}  // namespace quorix::muralix
