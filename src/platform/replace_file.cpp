/*
 * Builds and recognises the temporary names of replacements: the target's name, then ".tmp-", then
 * the 16 random digits of unique_name.
 */
#include "platform/replace_file.hpp"

#include "platform/unique_files.hpp"

namespace quorix::platform {

namespace {
constexpr std::string_view marker = ".tmp-";
constexpr std::size_t random_part = 16;
}  // namespace

std::string replacement_prefix(std::string_view target) { return std::string(target) + std::string(marker); }

bool is_replacement_name(std::string_view name) {
  const std::size_t tail = marker.size() + random_part;
  // At least one character of the target's name must come first, so ".tmp-" and 16 digits alone is
  // not a replacement name.
  return name.size() > tail && is_unique_name(name.substr(name.size() - tail), marker, "");
}

}  // namespace quorix::platform
