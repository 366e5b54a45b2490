/*
 * Copies one file into a folder under the first free name, trying its own name first and then
 * numbered names from 1 up to max_numbered_names.
 */
#include "muralix/free_names.hpp"

#include <system_error>

#include "muralix/rules.hpp"
#include "platform/plain_files.hpp"

namespace quorix::muralix {

namespace fs = std::filesystem;

std::expected<std::string, std::string> copy_under_free_name(const fs::path& source, const fs::path& folder) {
  const auto own = source.filename();
  for (unsigned n = 0; n <= max_numbered_names; ++n) {
    const auto name = n == 0 ? own : numbered_name(own, n);
    const auto target = folder / name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    auto copied = platform::copy_plain_file(source, target);
    if (copied) return to_text(name);
    if (!copied.error().name_taken) return std::unexpected(copied.error().text);
  }
  // Reached only when all 100,001 names, its own and numbers 1 to 100,000, were taken.
  return std::unexpected(std::make_error_code(std::errc::file_exists).message());
}

}  // namespace quorix::muralix
