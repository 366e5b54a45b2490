#pragma once
// ZIP archives written in the test itself: the Windows tests run where neither bsdtar nor
// Python is, and hostile names and false sizes need an archive no tool would write.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorix::test {

struct ZipEntry {
  std::string name;  // UTF-8, flagged as such; a name ending in "/" is a folder
  std::string content;
  bool deflate = true;
  // What the directory claims the content inflates to, in place of its real size.
  std::optional<std::uint32_t> claimed_size = std::nullopt;
};

std::string zip_archive(const std::vector<ZipEntry>& entries);

}  // namespace quorix::test
