// Each part is opened with O_PATH|O_NOFOLLOW relative to the descriptor of the folder before
// it, and its type read from that descriptor: the walk never leaves what it opened, so no
// rename or link put in place during the walk can take it elsewhere.
#include "platform/file_below.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/files.hpp"
#include "platform/linux/files_at.hpp"

namespace quorix::platform {

namespace {

using linux_files::Descriptor;
using Kind = BelowFailure::Kind;

std::unexpected<BelowFailure> failure(Kind kind, int err) {
  return std::unexpected(BelowFailure{kind, files::system_error_text(err)});
}

Kind kind_of_error(int err) {
  if (err == ENOENT || err == ENOTDIR) return Kind::absent;
  if (err == ELOOP) return Kind::link;
  return Kind::unreadable;
}

bool plain_part(const std::string& part) { return !part.empty() && part != "." && part != ".."; }

}  // namespace

std::expected<std::vector<std::uint8_t>, BelowFailure> read_file_below(const std::filesystem::path& folder,
                                                                       const std::filesystem::path& relative,
                                                                       std::size_t max_bytes) {
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  if (parts.empty() || relative.is_absolute()) return failure(Kind::link, EINVAL);
  for (const auto& part : parts)
    if (!plain_part(part)) return failure(Kind::link, EINVAL);

  std::optional<Descriptor> at(std::in_place, ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at->get() < 0) return failure(Kind::unreadable, errno);
  struct stat st {};
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    Descriptor next(::openat(at->get(), parts[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return failure(kind_of_error(errno), errno);
    if (::fstat(next.get(), &st) != 0) return failure(Kind::unreadable, errno);
    if (S_ISLNK(st.st_mode)) return failure(Kind::link, ELOOP);
    if (!S_ISDIR(st.st_mode)) return failure(Kind::absent, ENOTDIR);
    at.emplace(next.release());
  }
  // O_NONBLOCK: a pipe planted at the name does not hold the open up; the type check refuses it.
  Descriptor file(::openat(at->get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return failure(kind_of_error(errno), errno);
  if (::fstat(file.get(), &st) != 0) return failure(Kind::unreadable, errno);
  if (!S_ISREG(st.st_mode)) return failure(Kind::not_a_file, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return failure(Kind::too_large, EFBIG);

  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n == 0) return bytes;
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(Kind::unreadable, errno);
    }
    // The file may grow while it is read: the bound holds for what is read.
    if (static_cast<std::size_t>(n) > max_bytes - bytes.size()) return failure(Kind::too_large, EFBIG);
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

}  // namespace quorix::platform
