#pragma once
// A program run inside a pseudo-terminal of its own: it writes as it would to a console
// window (progress redrawn over one line with carriage returns, colour and cursor
// sequences), which some programs do only when their output is a terminal. Linux: a
// pseudo-terminal pair with the program as the leader of a new session; Windows: a console
// pseudo-terminal (ConPTY).
//
// The program runs in a group of its own with everything it starts, including what left its
// session with setsid (Linux: a cgroup v2 of the run where it can be had, else the
// program's descendants found in /proc; Windows: a job object): kill() ends them all.
// Destroying the terminal kills a program that still runs, waits for it and closes the
// terminal; on Linux what a run in its own cgroup left running goes too. No zombie process
// and no descriptor remain. Every wait takes a limit.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorix::platform {

struct TerminalSize {
  std::uint16_t rows = 25;
  std::uint16_t columns = 80;
};

// Why the program does not run: the terminal could not be opened, or the program could not
// be started in it. `message` is the system's text.
struct TerminalFailure {
  enum class Stage { open, start };
  Stage stage;
  std::string message;
};

struct TerminalRead {
  enum class Status {
    data,      // `size` bytes were placed at the start of the buffer
    none_yet,  // nothing arrived within the limit
    ended,     // the terminal is closed: the program and everything it started have ended
  };
  Status status = Status::none_yet;
  std::size_t size = 0;
};

// A handle on the terminal's output of its own, for a reader on another thread. It stays
// usable after its terminal is destroyed, then reading reports `ended`.
class TerminalReader {
 public:
  TerminalReader(TerminalReader&&) noexcept;
  TerminalReader& operator=(TerminalReader&&) noexcept;
  ~TerminalReader();

  // Waits at most `limit` for output; the error is the system's text.
  std::expected<TerminalRead, std::string> read(std::span<char> buffer, std::chrono::milliseconds limit);

  struct System;

 private:
  friend class PseudoTerminal;
  explicit TerminalReader(std::unique_ptr<System> system);
  std::unique_ptr<System> system_;
};

class PseudoTerminal {
 public:
  // Opens a terminal of this size and starts `program` (a full path, not looked up) in it
  // with exactly these arguments, in `working_dir`. Its standard input, output and error
  // are the terminal.
  static std::expected<PseudoTerminal, TerminalFailure> start(const std::filesystem::path& program,
                                                              const std::vector<std::string>& args,
                                                              const std::filesystem::path& working_dir,
                                                              TerminalSize size);

  PseudoTerminal(PseudoTerminal&&) noexcept;
  PseudoTerminal& operator=(PseudoTerminal&&) noexcept;
  ~PseudoTerminal();

  // A reader of the output; the error is the system's text.
  std::expected<TerminalReader, std::string> reader();

  // The system's process id of the program.
  int id() const;

  // The exit code once the program has ended, waiting at most `limit`; -1 when it was
  // killed. nullopt while it runs.
  std::optional<int> wait(std::chrono::milliseconds limit);

  // Kills the program and everything it started, at once; wait() then reports -1.
  void kill();

  struct System;

 private:
  explicit PseudoTerminal(std::unique_ptr<System> system);
  std::unique_ptr<System> system_;
};

}  // namespace quorix::platform
