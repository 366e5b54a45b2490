#pragma once
// What a ZIP archive says about itself, read without unpacking it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorix::software {

// True when the file starts with the ZIP local-file-header signature.
bool is_zip_file(const std::filesystem::path& file);

// The sum of the uncompressed sizes its central directory declares (ZIP64 included),
// read entry by entry with a bounded buffer; nullopt when the directory is missing or does
// not fit in the file.
std::optional<std::uint64_t> zip_unpacked_size(const std::filesystem::path& archive);

// At most the first `max_bytes` bytes of the file; empty when it cannot be read.
std::string file_head(const std::filesystem::path& file, std::size_t max_bytes);

}  // namespace quorix::software
