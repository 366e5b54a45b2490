#pragma once
// Descriptors, and exclusive creation relative to an open folder, for the Linux files that write.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorix::platform::linux_files {

// An open descriptor that closes itself.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&&) = delete;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

struct Created {
  Descriptor descriptor;
  std::string name;
};

// A new file named by unique_name(prefix, suffix) in the folder open as `folder`, opened
// for writing with O_CREAT|O_EXCL|O_NOFOLLOW; another name is drawn on a clash. An errno
// value on failure.
std::expected<Created, int> create_unique_at(int folder, std::string_view prefix, std::string_view suffix, mode_t mode);

// The last step of a file written through `fd`: with `executable` its owner alone may run it,
// then it is closed and renamed from `from` to `to`, replacing what has that name. The
// descriptor is closed either way; an errno value on failure.
std::expected<void, int> close_and_rename(int fd, const std::filesystem::path& from, const std::filesystem::path& to,
                                          bool executable);

}  // namespace quorix::platform::linux_files
