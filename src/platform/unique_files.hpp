#pragma once
// New files and folders under names that nobody can guess, created exclusively: never
// through a link planted at the name, never over an existing entry. A clash with an
// existing name draws another one.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorix::platform {

// prefix + 16 random hexadecimal digits + suffix.
std::string unique_name(std::string_view prefix, std::string_view suffix);
// True for a name that unique_name could have made with this prefix and suffix.
bool is_unique_name(std::string_view name, std::string_view prefix, std::string_view suffix);

struct UniqueFile {
  std::filesystem::path path;
  int descriptor;  // open for writing (a C runtime descriptor on Windows); close it with close_file
};

// A new empty file in `folder`, readable and writable by its owner only (on Windows: with
// the access rules that it inherits from the folder).
std::expected<UniqueFile, std::string> create_unique_file(const std::filesystem::path& folder, std::string_view prefix,
                                                          std::string_view suffix);
// A new empty folder in `folder`, open to its owner only (on Windows: inheriting as above).
std::expected<std::filesystem::path, std::string> create_unique_folder(const std::filesystem::path& folder,
                                                                       std::string_view prefix);
// Closes a descriptor of create_unique_file; the system's error text when the close
// reports a failed write.
std::expected<void, std::string> close_file(int descriptor);

}  // namespace quorix::platform
