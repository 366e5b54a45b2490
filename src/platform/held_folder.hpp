#pragma once
// A folder below a trusted root, reached without passing through a link, and held so that
// what is done inside it happens in that folder, even when someone swaps a part of the
// path for a link meanwhile. The launcher runs as administrator and a same-user program
// can plant a link (on Windows a junction needs no privilege) among the folders it works in.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace quorix::platform {

enum class FolderRefusal : std::uint8_t {
  missing,  // a part does not exist (and was not to be created)
  link,     // a part is a link, a junction or another reparse point, or not a folder
  failed,   // any other failure
};

struct HeldFolderError {
  FolderRefusal kind = FolderRefusal::failed;
  std::string text;  // the system's text
};

class HeldFolder {
 public:
  // Opens `root` as it is (links above and at the root are the machine's own layout), then
  // each of `parts` in turn inside the previous one, refusing a part that is not a real
  // folder. With `create`, a missing part is made as a new folder first.
  static std::expected<HeldFolder, HeldFolderError> open(const std::filesystem::path& root,
                                                         std::span<const std::string_view> parts, bool create);

  HeldFolder(HeldFolder&&) noexcept = default;
  HeldFolder& operator=(HeldFolder&&) noexcept = default;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // A path that names the folder that was opened for as long as this object lives: on
  // Linux the open descriptor's own name (/proc/self/fd/N), on Windows the path itself,
  // whose parts are held open so that none can be renamed, removed or replaced.
  const std::filesystem::path& path() const { return path_; }

 private:
  struct Handles;
  // Shared, so that the handles' type stays each system's own: the pointer brings its deleter.
  HeldFolder(std::shared_ptr<Handles> handles, std::filesystem::path path)
      : handles_(std::move(handles)), path_(std::move(path)) {}
  std::shared_ptr<Handles> handles_;
  std::filesystem::path path_;
};

}  // namespace quorix::platform
