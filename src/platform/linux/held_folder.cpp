/*
 * Opens a root folder and walks down named parts, optionally creating each one, to hold the last
 * open; its /proc/self/fd path then names that folder as long as the shared handle lives.
 */
#include "platform/held_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "base/files.hpp"
#include "platform/linux/files_at.hpp"

namespace quorix::platform {

using linux_files::Descriptor;

struct HeldFolder::Handles {
  Descriptor folder;
};

namespace {

std::unexpected<HeldFolderError> refused(int err) {
  FolderRefusal kind = FolderRefusal::failed;
  // O_NOFOLLOW gives ELOOP on a link; O_DIRECTORY gives ENOTDIR on anything else.
  if (err == ELOOP || err == ENOTDIR) kind = FolderRefusal::link;
  if (err == ENOENT) kind = FolderRefusal::missing;
  return std::unexpected(HeldFolderError{kind, files::system_error_text(err)});
}

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::expected<HeldFolder, HeldFolderError> HeldFolder::open(const std::filesystem::path& root,
                                                            std::span<const std::string_view> parts, bool create) {
  // The root itself may be reached through a link; only the parts below it are opened with
  // O_NOFOLLOW.
  std::optional<Descriptor> current(std::in_place, ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (current->get() < 0) return refused(errno);
  for (const auto part : parts) {
    const std::string name(part);
    // Each part must be one plain name; with no parts the root itself is held.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return refused(EINVAL);
    // An existing folder is accepted; whether the name really is a folder is checked by the open
    // that follows.
    if (create && ::mkdirat(current->get(), name.c_str(), 0755) != 0 && errno != EEXIST) return refused(errno);
    const int next = ::openat(current->get(), name.c_str(), folder_flags);
    if (next < 0) return refused(errno);
    // Replacing the optional closes the previous level's descriptor.
    current.emplace(next);
  }
  auto path = std::filesystem::path("/proc/self/fd") / std::to_string(current->get());
  return HeldFolder(std::make_shared<Handles>(std::move(*current)), std::move(path));
}

}  // namespace quorix::platform
