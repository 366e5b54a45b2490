/*
 * Exercises the launcher's child-process layer against real /bin/sh scripts. Child covers an
 * interactive program: its input is written, its output lines are read with timeouts and a length
 * bound, and it is waited for or killed. run covers a one-shot program whose streams and exit code
 * are captured. Small helpers start a script or throw, poll /proc and waitpid to learn whether a
 * pid still runs or has been reaped, and retry a condition until a deadline. Tests that change
 * process-wide state, such as fd 2 or the SIGPIPE disposition, put it back before they end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core/files.hpp"
#include "platform/process.hpp"

namespace {

namespace process = quorix::platform::process;
namespace fs = std::filesystem;
using process::Child;
using process::ChildOptions;
using process::ErrorStream;
using Status = process::Line::Status;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs the script through sh -c so each test can state the child's behaviour inline. A failed
// start becomes an exception carrying the launcher's error text, which fails the test instead of
// handing back an empty Child.
Child start_sh(const std::string& script, const ChildOptions& options = {}) {
  auto child = Child::start("/bin/sh", {"-c", script}, options);
  if (!child) throw std::runtime_error(child.error());
  return std::move(*child);
}

// Running, as opposed to gone or a zombie waiting for its parent.
bool alive(int pid) {
  // A missing stat file means no such process, so getline fails and the pid counts as not alive.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The stat line reads "pid (name) state ...", and the name may itself hold spaces or
  // parentheses. The state letter is therefore taken two characters past the last ')' rather than
  // by splitting on spaces.
  const auto name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] != 'Z';
}

// Polls every 5 ms and gives false once the limit (5 s by default) has passed. The condition is
// checked before the deadline, so a condition that is already true returns at once, even with a
// zero limit.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Not one of ours to reap: neither running nor left as our zombie.
bool reaped(int pid) { return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// A line-echoing loop: two lines written in one call come back as two answers, in order.
TEST(ChildProcess, AnswersLinesWrittenToItsInput) {
  auto child = start_sh("while read -r line; do echo \"got $line\"; done");
  ASSERT_TRUE(child.write("one\ntwo\n", 5s));
  for (const char* expected : {"got one", "got two"}) {
    const auto line = child.read_line(5s);
    EXPECT_EQ(line.status, Status::line);
    EXPECT_EQ(line.text, expected);
  }
  // Closing the input makes the shell's read fail, which ends its loop. Only then does the output
  // report ended and the program exit with 0.
  child.close_input();
  EXPECT_EQ(child.read_line(5s).status, Status::ended);
  EXPECT_EQ(child.wait(5s), 0);
}

// read_line with 200 ms must return none_yet only after really waiting, and within 3 s. It must
// neither kill the program nor disturb its pipes.
TEST(ChildProcess, ReadLineTimesOutAndLeavesTheProgramRunning) {
  auto child = start_sh("read -r line; echo \"late $line\"");
  const auto begun = Clock::now();
  EXPECT_EQ(child.read_line(200ms).status, Status::none_yet);
  EXPECT_GE(Clock::now() - begun, 200ms);
  EXPECT_LT(Clock::now() - begun, 3s);
  // A zero-length wait only polls; nullopt means the program has not ended.
  EXPECT_EQ(child.wait(0ms), std::nullopt);
  EXPECT_TRUE(alive(child.id()));

  // The same child still answers once it gets its line, so the earlier timeout consumed and closed
  // nothing.
  ASSERT_TRUE(child.write("x\n", 5s));
  EXPECT_EQ(child.read_line(5s).text, "late x");
}

// With max_line 8, a line keeps at most 8 bytes, and cut marks one that lost the rest. For
// "123456789\nnext\n" the 9 is dropped, not returned as a line of its own, and "next" follows
// intact. A CR before the newline is removed, and a last line without a newline still arrives. A 3
// MB line must be drained rather than kept, so "next" still gets through.
TEST(ChildProcess, LinesAreCutAtTheBoundAndTheOutputEnds) {
  struct Expected {
    std::string text;
    bool cut = false;
  };
  struct Case {
    std::string script;
    std::vector<Expected> lines;
  };
  const Case cases[] = {
      {"printf 'a\\nb\\n'", {{"a"}, {"b"}}},
      {"printf 'a\\r\\nlast'", {{"a"}, {"last"}}},
      {"printf ''", {}},
      {"printf '12345678\\n'", {{"12345678"}}},
      {"printf '123456789\\nnext\\n'", {{"12345678", true}, {"next"}}},
      {"printf '123456789abc'", {{"12345678", true}}},
      {"head -c 3000000 /dev/zero | tr '\\0' x; echo; echo next", {{"xxxxxxxx", true}, {"next"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto child = start_sh(c.script, {.max_line = 8});
    for (const auto& expected : c.lines) {
      const auto line = child.read_line(10s);
      EXPECT_EQ(line.status, Status::line);
      EXPECT_EQ(line.text, expected.text);
      EXPECT_EQ(line.cut, expected.cut);
    }
    // Once the listed lines are read, only ended may follow; an extra line would fail here.
    EXPECT_EQ(child.read_line(10s).status, Status::ended);
  }
}

// The exit code is the program's own code, or -1 when the shell ends itself with SIGKILL. In each
// case the output has ended before wait is asked.
TEST(ChildProcess, TheEndOfOutputAndTheExitCodeFollowTheProgramsEnd) {
  struct Case {
    std::string script;
    std::vector<std::string> lines;
    int code;
  };
  const Case cases[] = {
      {"echo one", {"one"}, 0},
      {"echo two; exit 3", {"two"}, 3},
      {"kill -9 $$", {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto child = start_sh(c.script);
    for (const auto& expected : c.lines) EXPECT_EQ(child.read_line(5s).text, expected);
    EXPECT_EQ(child.read_line(5s).status, Status::ended);
    EXPECT_EQ(child.wait(5s), c.code);
  }
}

// wait(200ms) on a sleeping program gives nullopt after at least 200 ms. kill then ends it, and
// wait reports -1, as for the signal death above.
TEST(ChildProcess, WaitTimesOutThenKillEndsTheProgram) {
  auto child = start_sh("sleep 30");
  const auto begun = Clock::now();
  EXPECT_EQ(child.wait(200ms), std::nullopt);
  EXPECT_GE(Clock::now() - begun, 200ms);
  EXPECT_LT(Clock::now() - begun, 3s);
  EXPECT_TRUE(alive(child.id()));

  child.kill();
  EXPECT_EQ(child.wait(5s), -1);
}

// The shell starts a background sleep, prints its pid and waits for it. Ending the shell, whether
// by kill or by letting Child go out of scope, is expected to end the sleep as well. The
// grandchild is polled because it may die slightly after the shell.
TEST(ChildProcess, KillingOrDroppingARunningProgramEndsWhatItStarted) {
  for (const bool kill_first : {true, false}) {
    SCOPED_TRACE(kill_first ? "kill" : "destructor");
    int pid = 0, grandchild = 0;
    {
      // Kept inside this block so that, when kill_first is false, the destructor runs at the
      // closing brace.
      auto child = start_sh("sleep 300 & echo $!; wait");
      pid = child.id();
      const auto line = child.read_line(5s);
      ASSERT_EQ(line.status, Status::line);
      grandchild = std::stoi(line.text);
      ASSERT_TRUE(alive(grandchild));
      if (kill_first) {
        child.kill();
        EXPECT_EQ(child.wait(5s), -1);
      }
    }
    // Child is gone here, so only waitpid failing with ECHILD shows the pid was collected and not
    // left as a zombie.
    EXPECT_TRUE(reaped(pid));
    EXPECT_TRUE(eventually([&] { return !alive(grandchild); }));
  }
}

// The counterpart of the test above. When the shell exits by itself, the background sleep is left
// running. Its output goes to /dev/null, so the output pipe can still close.
TEST(ChildProcess, WhatAProgramStartedOutlivesItsNormalEnd) {
  int grandchild = 0;
  {
    auto child = start_sh("sleep 300 >/dev/null 2>&1 & echo $!");
    grandchild = std::stoi(child.read_line(5s).text);
    EXPECT_EQ(child.wait(5s), 0);
  }
  // eventually returning false means the grandchild stayed alive for the whole 300 ms. The test
  // then kills it itself.
  EXPECT_FALSE(eventually([&] { return !alive(grandchild); }, 300ms));
  ::kill(grandchild, SIGKILL);
}

// SIGPIPE is set to its default action, which would end this process on a write to a closed pipe.
// A passing test therefore shows the launcher keeps the signal from reaching it, and the write
// instead returns the system text for EPIPE. After close_input the write fails too. The earlier
// handler is then restored.
TEST(ChildProcess, WritingToAProgramThatIsGoneFailsWithoutStoppingTheLauncher) {
  const auto previous = std::signal(SIGPIPE, SIG_DFL);
  auto child = start_sh("exit 0");
  ASSERT_EQ(child.wait(5s), 0);
  const auto written = child.write("x\n", 1s);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), quorix::files::system_error_text(EPIPE));

  child.close_input();
  EXPECT_FALSE(child.write("x\n", 1s));
  std::signal(SIGPIPE, previous);
}

TEST(ChildProcess, WriteTimesOutWhenTheProgramDoesNotRead) {
  auto child = start_sh("sleep 30");
  const auto begun = Clock::now();
  // 1 << 20 is 1048576 bytes, more than a Linux pipe holds by default. The write therefore cannot
  // finish while the program never reads, and it has to stop with input_timed_out once 200 ms have
  // passed.
  const auto written = child.write(std::string(1 << 20, 'x'), 200ms);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), process::input_timed_out);
  EXPECT_GE(Clock::now() - begun, 200ms);
  EXPECT_LT(Clock::now() - begun, 3s);
}

TEST(ChildProcess, CapturedErrorsAreReadWithoutBlockingTheLines) {
  // 300000 bytes go to stderr before the one stdout line. Unless stderr is drained while lines are
  // read, the shell would block on a full pipe and "done" would never arrive. Only
  // Child::kept_errors of those bytes are kept, and all of them are 'e'.
  auto child = start_sh("head -c 300000 /dev/zero | tr '\\0' e >&2; echo done", {.error_stream = ErrorStream::capture});
  EXPECT_EQ(child.read_line(10s).text, "done");
  EXPECT_EQ(child.wait(5s), 0);
  const auto got = child.read(1s);
  EXPECT_EQ(got.err.size(), Child::kept_errors);
  EXPECT_EQ(got.err.find_first_not_of('e'), std::string::npos);
}

TEST(ChildProcess, PassedThroughErrorsReachTheLaunchersOwnStream) {
  // While the child starts, the process's own fd 2 is pointed at a fresh file, so a passed-through
  // error stream writes its diagnostic there.
  const auto log = fs::temp_directory_path() / ("quorix-child-stderr-" + std::to_string(::getpid()));
  // O_EXCL makes a leftover file fail the open rather than being appended to. O_CLOEXEC keeps this
  // descriptor out of the child, which receives the file only through dup2 as fd 2.
  const int file = ::open(log.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  // Saved so fd 2 can be restored. Every assertion below runs after the restore, so gtest's own
  // output does not land in the file.
  const int saved = ::dup(2);
  ::dup2(file, 2);
  auto child = start_sh("echo out; echo diagnostic >&2");
  const auto code = child.wait(5s);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(child.read_line(5s).text, "out");
  EXPECT_EQ(child.read(0ms).err, "");
  EXPECT_EQ(quorix::files::read(log), "diagnostic\n");
  fs::remove(log);
}

TEST(ChildProcess, StartsInTheGivenFolderWithTheGivenEnvironment) {
  // Canonicalised so that a temp directory reached through a link compares equal to what pwd
  // prints.
  const auto folder = fs::canonical(fs::temp_directory_path());
  auto child = start_sh("pwd; echo \"$QUORIX_CHILD_VALUE\"",
                        {.working_dir = folder, .env = {{"QUORIX_CHILD_VALUE", "set for the child"}}});
  EXPECT_EQ(child.read_line(5s).text, folder.string());
  EXPECT_EQ(child.read_line(5s).text, "set for the child");
}

TEST(ChildProcess, ProgramsInheritNoDescriptorBeyondTheirStreams) {
  // A descriptor the launcher leaves inheritable by mistake (an accepted socket, a pipe end).
  int leaked[2];
  // Unlike descriptors opened with O_CLOEXEC, these pipe ends would pass through exec. The probe
  // looks in the shell's /proc/$$/fd for the write end's number, and the check is made for both
  // Child and run.
  ASSERT_EQ(::pipe(leaked), 0);
  const std::string probe = "test -e /proc/$$/fd/" + std::to_string(leaked[1]) + " && echo inherited || echo closed";
  auto child = start_sh(probe);
  EXPECT_EQ(child.read_line(10s).text, "closed");
  auto ran = process::run("/bin/sh", {"-c", probe});
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->out, "closed\n");
  ::close(leaked[0]);
  ::close(leaked[1]);
}

TEST(ChildProcess, AMissingProgramIsReportedWithTheSystemsText) {
  // A name found nowhere: start fails, and its error is the system text for ENOENT.
  const auto child = Child::start("no-such-program-qx", {});
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error(), quorix::files::system_error_text(ENOENT));
}

TEST(RunProgram, CapturesBothStreamsAndTheExitCode) {
  // cat returns at once only if the program's input is already at its end. 3000000 zero bytes
  // after "out\n" exceed any pipe buffer, so both streams have to be read while the program runs.
  // That gives an output size of 4 + 3000000.
  const auto out = process::run("sh", {"-c", "cat; echo out; echo err >&2; head -c 3000000 /dev/zero; exit 4"});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->exit_code, 4);
  EXPECT_FALSE(out->timed_out);
  EXPECT_EQ(out->out.size(), 4 + 3000000u);
  EXPECT_TRUE(out->out.starts_with("out\n"));
  EXPECT_EQ(out->err, "err\n");
}

TEST(RunProgram, ReturnsWhenTheProgramEndsThoughADescendantHoldsItsOutput) {
  const auto begun = Clock::now();
  // The background sleep inherits the stdout pipe and holds it open for 5 s. run returns within 3
  // s, so it stops at the shell's exit rather than at the end of output, keeping what was read by
  // then.
  const auto out = process::run("sh", {"-c", "sleep 5 & echo started"});
  ASSERT_TRUE(out);
  EXPECT_LT(Clock::now() - begun, 3s);
  EXPECT_EQ(out->exit_code, 0);
  EXPECT_EQ(out->out, "started\n");
}

TEST(RunProgram, ATimeOutKillsTheProgramWithWhatItStarted) {
  // After 300 ms, run kills the shell together with the sleep it started. The output read up to
  // then still holds the printed pid. exit_code is -1, with timed_out set.
  const auto out = process::run("sh", {"-c", "sleep 300 & echo $!; wait"}, {.timeout = 300ms});
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->timed_out);
  EXPECT_EQ(out->exit_code, -1);
  const int grandchild = std::stoi(out->out);
  EXPECT_TRUE(eventually([&] { return !alive(grandchild); }));
}

}  // namespace
