#pragma once
// Starting programs: always with an argument list, never through a command interpreter.
//
// A program named by a bare name ("tasklist", "msiexec") is one of the system's own tools.
// On Linux it is looked up along PATH. On Windows it is looked up only in the system's
// folders (System32, System32\wbem, the Windows PowerShell folder, then the Windows folder),
// never in the launcher's folder, the current folder or PATH, where anybody could put a
// program of that name for the administrator to run; a name found in none of them fails to
// start. A name with a folder in it is used as it is.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorix::platform::process {

struct Options {
  std::optional<std::filesystem::path> working_dir;
  // Background tools start without a console window (no effect where there is none).
  bool no_window = true;
  // Kill the program and report a time-out when it runs longer than this.
  std::optional<std::chrono::milliseconds> timeout;
  // Extra or replaced environment variables for the child.
  std::vector<std::pair<std::string, std::string>> env;
};

struct Output {
  int exit_code = -1;  // the exit code, or -1 when killed by a signal or the time-out
  bool timed_out = false;
  std::string out;
  std::string err;
};

// Runs the program to its end and captures both output streams. The error is the
// system's text when the program cannot be started.
std::expected<Output, std::string> run(const std::string& program, const std::vector<std::string>& args,
                                       const Options& options = {});

// Starts the program detached: it keeps running when the launcher ends, and nobody waits for it.
std::expected<void, std::string> spawn_detached(const std::string& program, const std::vector<std::string>& args,
                                                const Options& options = {});

// A program started detached, watched for its end. Watching keeps no hold on the program:
// it still runs on when the launcher ends. Copies share one watch.
class Started {
 public:
  struct Watch;
  explicit Started(std::shared_ptr<const Watch> watch) : watch_(std::move(watch)) {}
  // False once the program has ended.
  bool running() const;

 private:
  std::shared_ptr<const Watch> watch_;
};

// Starts the program as spawn_detached does, and tells later whether it still runs.
std::expected<Started, std::string> spawn_watched(const std::string& program, const std::vector<std::string>& args,
                                                  const Options& options = {});

// The full path of the running executable.
std::expected<std::filesystem::path, std::string> current_executable();

// The system's id of the running process.
std::uint32_t current_process_id();

// The error of Child::write when the program did not take its input within the limit.
inline constexpr const char* input_timed_out = "Le programme ne lit pas son entrée (délai dépassé)";

enum class ErrorStream {
  // The launcher's own standard error: a helper's diagnostics reach the launcher's log.
  pass_through,
  // A pipe of its own, returned by Child::read. Between reads at most the first
  // Child::kept_errors bytes are kept, so a chatty program never fills memory.
  capture,
};

struct ChildOptions {
  std::optional<std::filesystem::path> working_dir;
  // Background tools start without a console window (no effect where there is none).
  bool no_window = true;
  // Extra or replaced environment variables for the child.
  std::vector<std::pair<std::string, std::string>> env;
  ErrorStream error_stream = ErrorStream::pass_through;
  // The longest line Child::read_line returns whole; longer lines are cut.
  std::size_t max_line = 64 * 1024;
};

struct Line {
  enum class Status {
    line,      // `text` holds the next line
    none_yet,  // no whole line arrived within the limit; the program is left running
    ended,     // standard output is closed and everything it carried has been returned
  };
  Status status = Status::none_yet;
  // Without its line feed and a carriage return before it. The last line counts even
  // without a line feed.
  std::string text;
  // The line was longer than max_line: `text` is its start, and the rest of it up to the
  // next line feed is dropped.
  bool cut = false;
};

// What a program wrote since the last read.
struct Received {
  std::string out;
  std::string err;  // empty unless the standard error is captured
};

// A program talking to the launcher through its standard streams (a line protocol, a
// tool fed on its standard input). Its standard input and output are pipes; its
// standard error is the launcher's own or captured (ErrorStream). It runs in a group of
// its own with everything it starts: a Linux process group, a Win32 job object that
// also ends them all when the launcher itself ends.
//
// Every call that waits takes a limit. A Child is used by one thread at a time. Nothing
// runs in the background: output is read only during read_line and read, so a program
// that fills an unread pipe waits until the owner reads.
//
// Destroying a Child whose program still runs kills the whole group first; once the
// program has ended on its own, what it started is left alone (an installer's
// service, a tool's server). Either way no zombie process and no thread remains.
class Child {
 public:
  static constexpr std::size_t kept_errors = 64 * 1024;

  // The error is the system's text when the program cannot be started.
  static std::expected<Child, std::string> start(const std::string& program, const std::vector<std::string>& args,
                                                 const ChildOptions& options = {});

  Child(Child&&) noexcept = default;
  Child& operator=(Child&&) noexcept = default;

  // The system's process id.
  int id() const;

  // Writes all of `bytes` to the program's standard input, waiting at most `limit` for
  // it to take them. The error is input_timed_out, or the system's text (the program
  // has closed its input or ended); the launcher is never stopped by a broken pipe.
  std::expected<void, std::string> write(std::string_view bytes, std::chrono::milliseconds limit);

  // Closes the program's standard input: it reads the end of its input.
  void close_input();

  // The next line of standard output, waiting at most `limit` for it.
  Line read_line(std::chrono::milliseconds limit);

  // Whatever the program wrote and was not yet returned by read_line or read, for
  // programs whose output is not lines. Waits at most `limit` for the first bytes and
  // returns early when the program ends; empty once both streams are closed.
  Received read(std::chrono::milliseconds limit);

  // The exit code once the program has ended, waiting at most `limit`; -1 when it was
  // killed. nullopt when it still runs.
  std::optional<int> wait(std::chrono::milliseconds limit);

  // Kills the program and everything it started, at once. wait() then reports -1.
  void kill();

 private:
  // The program and its pipes, as each system holds them; dropping it ends the program
  // as described above.
  struct System;
  struct Drop {
    void operator()(System* system) const;
  };
  using Clock = std::chrono::steady_clock;

  Child(std::unique_ptr<System, Drop> system, const ChildOptions& options);

  // Now plus the limit, which is taken as zero when negative and as a year at most.
  static Clock::time_point deadline_after(std::chrono::milliseconds limit);

  // Reads what arrives on the open output streams into out_ and err_, returning once
  // something arrived or a stream closed, at the deadline, or (with wake_on_exit) once
  // the program has ended.
  void pull(Clock::time_point deadline, bool wake_on_exit);
  bool output_open() const;
  bool errors_open() const;
  // Drops the rest of a cut line; true when none is left to drop.
  bool skip_cut_line();

  std::unique_ptr<System, Drop> system_;
  std::size_t max_line_;
  std::string out_;
  std::string err_;
  bool cutting_ = false;
};

}  // namespace quorix::platform::process
