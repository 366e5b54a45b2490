#pragma once
// Starting programs: always with an argument list, never through a command interpreter.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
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

// The full path of the running executable.
std::expected<std::filesystem::path, std::string> current_executable();

}  // namespace quorix::platform::process
