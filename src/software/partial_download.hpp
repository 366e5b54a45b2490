#pragma once
// What a later attempt needs to ask for the rest of an interrupted download: the partial
// file's address, the server's validator for the file (ETag or Last-Modified) and the
// whole file's size. Kept beside the partial file in the private download folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace quorix::software {

struct PartialRecord {
  std::string url;
  std::string validator;
  std::uint64_t size = 0;  // 0 when the server announced none
};

// The partial file and the record of a download to `destination`.
std::filesystem::path partial_path(const std::filesystem::path& destination);
std::filesystem::path record_path(const std::filesystem::path& destination);

// nullopt for an absent, unreadable, oversized or malformed record (never read through a link).
std::optional<PartialRecord> read_partial_record(const std::filesystem::path& path);
std::expected<void, std::string> write_partial_record(const std::filesystem::path& path, const PartialRecord& record);

}  // namespace quorix::software
