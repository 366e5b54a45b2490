#pragma once
// A whole file's bytes in memory, mapped read-only rather than read: a package of any size
// costs address space, not memory.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace quorix::platform {

class MappedFile {
 public:
  // The system's error text when the file cannot be opened or mapped.
  static std::expected<MappedFile, std::string> open(const std::filesystem::path& path);

  MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) { other.data_ = nullptr; }
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Empty for an empty file.
  std::span<const unsigned char> bytes() const { return {static_cast<const unsigned char*>(data_), size_}; }

 private:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  void* data_;
  std::size_t size_;
};

}  // namespace quorix::platform
