/*
 * Loads and saves the download settings as downloads.json in the data folder. Reading starts from
 * the defaults and takes each member only when it is an integer within its range, so a file that
 * cannot be read or parsed, or one bad member, leaves the defaults in place. Writing refuses
 * out-of-range values before the folder or file is touched, then replaces the file atomically.
 */
#include "settings/downloads.hpp"

#include "base/bounded_json.hpp"
#include "base/files.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"

namespace quorix::settings {

namespace {

std::filesystem::path settings_file() { return folders::data_folder() / "downloads.json"; }

// Both bounds are inclusive: in_range(4, 1, 4) is true and in_range(5, 1, 4) is false.
bool in_range(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

}  // namespace

ordered_json to_json(const DownloadSettings& s) {
  return {{"parallel", s.parallel}, {"limit_kib_per_second", s.limit_kib_per_second}};
}

DownloadSettings read_download_settings() {
  DownloadSettings s;
  const auto text = files::read_bounded(settings_file(), bounded_json::record_file.max_bytes);
  if (!text) return s;
  const auto doc = bounded_json::parse_or_discarded(*text, bounded_json::record_file);
  if (!doc.is_object()) return s;
  // Each member is checked on its own, so a bad parallel value still lets a valid limit through.
  const auto parallel = doc.find("parallel"), limit = doc.find("limit_kib_per_second");
  if (parallel != doc.end() && parallel->is_number_integer() &&
      in_range(parallel->get<std::int64_t>(), 1, max_parallel_downloads))
    s.parallel = parallel->get<std::int64_t>();
  if (limit != doc.end() && limit->is_number_integer() &&
      in_range(limit->get<std::int64_t>(), 0, max_download_limit_kib))
    s.limit_kib_per_second = limit->get<std::int64_t>();
  return s;
}

std::expected<void, std::string> write_download_settings(const DownloadSettings& s) {
  if (!in_range(s.parallel, 1, max_parallel_downloads))
    return std::unexpected(invalid_parallel + std::to_string(s.parallel));
  if (!in_range(s.limit_kib_per_second, 0, max_download_limit_kib))
    return std::unexpected(invalid_limit + std::to_string(s.limit_kib_per_second));
  if (auto made = files::ensure_folder(folders::data_folder()); !made) return made;
  return files::write_atomic(settings_file(), to_json(s).dump());
}

}  // namespace quorix::settings
