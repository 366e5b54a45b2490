/*
 * Derives the paths of a resumable download's partial file and record beside its destination, and
 * reads and writes that record as JSON. Reading is capped at 8 KiB and rejects any document
 * without the exact three typed keys. Writing goes through files::write_atomic.
 */
#include "software/partial_download.hpp"

#include "base/bounded_json.hpp"
#include "base/json.hpp"
#include "core/files.hpp"
#include "platform/plain_files.hpp"

namespace quorix::software {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_record_bytes = 8 * 1024;

}  // namespace

// concat appends to the file name rather than replacing its extension: "game.zip" gives
// "game.zip.partial" and "game.zip.partial.json".
fs::path partial_path(const fs::path& destination) { return fs::path(destination).concat(".partial"); }
fs::path record_path(const fs::path& destination) { return fs::path(destination).concat(".partial.json"); }

std::optional<PartialRecord> read_partial_record(const fs::path& path) {
  const auto bytes = platform::read_plain_file(path, max_record_bytes);
  if (!bytes) return std::nullopt;
  const auto doc = bounded_json::parse_or_discarded(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), bounded_json::record_file);
  if (!doc.is_object()) return std::nullopt;
  const auto url = doc.find("url"), validator = doc.find("validator"), size = doc.find("size");
  // The size must be an unsigned integer, so a negative or fractional size rejects the whole
  // record.
  if (url == doc.end() || !url->is_string() || validator == doc.end() || !validator->is_string() || size == doc.end() ||
      !size->is_number_unsigned())
    return std::nullopt;
  return PartialRecord{url->get<std::string>(), validator->get<std::string>(), size->get<std::uint64_t>()};
}

std::expected<void, std::string> write_partial_record(const fs::path& path, const PartialRecord& record) {
  const ordered_json doc = {{"url", record.url}, {"validator", record.validator}, {"size", record.size}};
  // Written compactly, with keys in the order url, validator, size.
  return files::write_atomic(path, doc.dump());
}

}  // namespace quorix::software
