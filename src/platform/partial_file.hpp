#pragma once
// The part of a download received so far, kept under a fixed name in a private download
// folder so that a later attempt, in this run or after a restart, can ask for the rest.
// The name is known in advance, so what is found there is checked before it is written:
// a link, anything but a regular file, a file of another user or a file that has another
// name elsewhere (a hard link) is refused, never opened for writing.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorix::platform {

inline constexpr const char* not_partial_file =
    "Fichier partiel refusé (lien, autre propriétaire ou type) : ";  // + path

class PartialFile {
 public:
  // Opens the file at `path` to append to it, or creates it empty (exclusively, readable
  // and writable by its owner only) when nothing has that name.
  static std::expected<PartialFile, std::string> open(const std::filesystem::path& path);
  PartialFile(PartialFile&& other) noexcept;
  PartialFile& operator=(PartialFile&&) = delete;
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  ~PartialFile();

  // Bytes in the file: those found when it was opened plus those written since.
  std::uint64_t size() const { return size_; }
  std::expected<void, std::string> append(std::string_view bytes);
  // Empties the file, for a download that starts over.
  std::expected<void, std::string> restart();
  // Closes the file, lets its owner run it when asked (nobody else may write it), and
  // renames it to `final_path` in the same folder; a link at that name is replaced, never
  // followed.
  std::expected<void, std::string> keep_as(const std::filesystem::path& final_path, bool executable);

 private:
  PartialFile(std::filesystem::path path, std::intptr_t handle, std::uint64_t size)
      : path_(std::move(path)), handle_(handle), size_(size) {}
  std::filesystem::path path_;
  std::intptr_t handle_;
  std::uint64_t size_;
};

}  // namespace quorix::platform
