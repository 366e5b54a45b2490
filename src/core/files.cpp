/*
 * Forwards to platform::replace_file, which performs the atomic replacement described in the
 * header.
 */
#include "core/files.hpp"

#include "platform/replace_file.hpp"

namespace quorix::files {

std::expected<void, std::string> write_atomic(const std::filesystem::path& path, std::string_view bytes) {
  return platform::replace_file(path, bytes);
}

}  // namespace quorix::files
