#pragma once
// A lock that holds across processes: an exclusive lock on a file, held for as long as its
// holder lives and freed by the system when the holder's process ends, a crash included.
// Linux: flock(2), which belongs to the open file, so that two holders in one process
// exclude each other too; Windows: LockFileEx on a handle of the file.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace quorix::platform {

struct LockFailure {
  bool held_elsewhere = false;  // another holder has the lock; otherwise `text` is the system's
  std::string text;
};

class FileLock {
 public:
  // Opens the file at `path`, creating it for its owner alone when absent, and takes its
  // lock without waiting. A link at that name (on Windows: any reparse point), or anything
  // but a regular file, is refused and never opened; on Linux so is a file of another owner.
  // The file stays after the lock is freed: removing it could let two holders lock two files.
  static std::expected<FileLock, LockFailure> try_take(const std::filesystem::path& path);

  FileLock(FileLock&&) noexcept;
  FileLock& operator=(FileLock&&) noexcept;
  ~FileLock();

  struct System;

 private:
  explicit FileLock(std::unique_ptr<System> system);
  std::unique_ptr<System> system_;
};

}  // namespace quorix::platform
