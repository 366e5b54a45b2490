// The terminal pair is opened with close-on-exec descriptors, so that a program started at
// the same moment by another thread never holds the terminal open; the child then makes
// the other end its controlling terminal in a new session, which also makes it the leader
// of its process group. What it starts may leave both with setsid: the run's group
// (run_group.hpp) finds them all the same for kill().
#include "platform/pseudo_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "base/files.hpp"
#include "platform/linux/run_group.hpp"

extern char** environ;

namespace quorix::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int exit_check_ms = 10;

int poll_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

Clock::time_point deadline_after(milliseconds limit) {
  return Clock::now() + std::clamp(limit, milliseconds::zero(), milliseconds(std::chrono::hours(24 * 365)));
}

void close_quietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

TerminalFailure failure(TerminalFailure::Stage stage, int error) { return {stage, files::system_error_text(error)}; }

// In the child between fork and exec: only async-signal-safe calls. The error number is
// sent through `report` when the program cannot be started.
[[noreturn]] void become_program(const linux_runs::RunGroup& run, int slave, int report, const char* folder,
                                 char* const* argv) {
  run.enter_in_child();
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) ::signal(sig, SIG_DFL);
  int error = 0;
  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) < 0 || ::dup2(slave, 0) < 0 || ::dup2(slave, 1) < 0 ||
      ::dup2(slave, 2) < 0 || ::chdir(folder) < 0) {
    error = errno;
  } else {
    ::execve(argv[0], argv, environ);
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

}  // namespace

struct TerminalReader::System {
  int fd = -1;
  ~System() { close_quietly(fd); }
};

struct PseudoTerminal::System {
  explicit System(linux_runs::RunGroup group) : run(std::move(group)) {}
  linux_runs::RunGroup run;
  pid_t pid = -1;
  int master = -1;
  std::optional<int> exit_code;

  // The run's group goes after this, ending what the program left running.
  ~System() {
    if (pid > 0) {
      if (!ended()) run.kill_all(pid);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    close_quietly(master);
  }

  // The zombie is kept (WNOWAIT) until this object goes, so that the group id cannot be
  // given to another program while kill() may still use it.
  bool ended() {
    if (exit_code) return true;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
      if (errno == EINTR) continue;
      exit_code = -1;
      return true;
    }
    if (info.si_pid == 0) return false;
    exit_code = info.si_code == CLD_EXITED ? info.si_status : -1;
    return true;
  }
};

TerminalReader::TerminalReader(std::unique_ptr<System> system) : system_(std::move(system)) {}
TerminalReader::TerminalReader(TerminalReader&&) noexcept = default;
TerminalReader& TerminalReader::operator=(TerminalReader&&) noexcept = default;
TerminalReader::~TerminalReader() = default;

std::expected<TerminalRead, std::string> TerminalReader::read(std::span<char> buffer, milliseconds limit) {
  const auto deadline = deadline_after(limit);
  while (true) {
    pollfd in{system_->fd, POLLIN, 0};
    const int ready = ::poll(&in, 1, poll_ms(deadline));
    if (ready < 0 && errno != EINTR) return std::unexpected(files::system_error_text(errno));
    if (ready <= 0) {
      if (Clock::now() >= deadline) return TerminalRead{};
      continue;
    }
    const ssize_t n = ::read(system_->fd, buffer.data(), buffer.size());
    if (n > 0) return TerminalRead{TerminalRead::Status::data, static_cast<std::size_t>(n)};
    // Linux reports the closing of the terminal's last other end as EIO.
    if (n == 0 || errno == EIO) return TerminalRead{TerminalRead::Status::ended, 0};
    if (errno != EINTR && errno != EAGAIN) return std::unexpected(files::system_error_text(errno));
  }
}

PseudoTerminal::PseudoTerminal(std::unique_ptr<System> system) : system_(std::move(system)) {}
PseudoTerminal::PseudoTerminal(PseudoTerminal&&) noexcept = default;
PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&&) noexcept = default;
PseudoTerminal::~PseudoTerminal() = default;

std::expected<PseudoTerminal, TerminalFailure> PseudoTerminal::start(const std::filesystem::path& program,
                                                                     const std::vector<std::string>& args,
                                                                     const std::filesystem::path& working_dir,
                                                                     TerminalSize size) {
  using Stage = TerminalFailure::Stage;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return std::unexpected(failure(Stage::open, errno));
  char slave_name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, slave_name, sizeof slave_name) != 0) {
    const int error = errno;
    close_quietly(master);
    return std::unexpected(failure(Stage::open, error));
  }
  const winsize window{size.rows, size.columns, 0, 0};
  int slave = ::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0 || ::ioctl(master, TIOCSWINSZ, &window) != 0) {
    const int error = errno;
    close_quietly(slave);
    close_quietly(master);
    return std::unexpected(failure(Stage::open, error));
  }

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    close_quietly(slave);
    close_quietly(master);
    return std::unexpected(failure(Stage::start, error));
  }
  // Everything the child needs is made before the fork: it may not allocate.
  const std::string program_text = program.string();
  const std::string folder = working_dir.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  auto system = std::make_unique<System>(linux_runs::RunGroup::make());
  const pid_t pid = ::fork();
  if (pid == 0) become_program(system->run, slave, report[1], folder.c_str(), argv.data());
  const int fork_error = errno;
  close_quietly(slave);
  close_quietly(report[1]);
  if (pid < 0) {
    close_quietly(report[0]);
    close_quietly(master);
    return std::unexpected(failure(Stage::start, fork_error));
  }

  system->pid = pid;
  system->master = master;
  // The pipe closes at the exec; an error number arrives instead when the exec failed.
  int child_error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &child_error, sizeof child_error)) < 0 && errno == EINTR) {
  }
  close_quietly(report[0]);
  if (got == static_cast<ssize_t>(sizeof child_error)) return std::unexpected(failure(Stage::start, child_error));
  system->run.confirm(pid);
  return PseudoTerminal(std::move(system));
}

std::expected<TerminalReader, std::string> PseudoTerminal::reader() {
  const int fd = ::fcntl(system_->master, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(files::system_error_text(errno));
  auto reader = std::make_unique<TerminalReader::System>();
  reader->fd = fd;
  return TerminalReader(std::move(reader));
}

int PseudoTerminal::id() const { return system_->pid; }

std::optional<int> PseudoTerminal::wait(milliseconds limit) {
  const auto deadline = deadline_after(limit);
  while (!system_->ended()) {
    if (Clock::now() >= deadline) return std::nullopt;
    ::poll(nullptr, 0, std::min(poll_ms(deadline), exit_check_ms));
  }
  return system_->exit_code;
}

void PseudoTerminal::kill() {
  // Also after the program has ended: its zombie still holds the group id.
  system_->run.kill_all(system_->pid);
}

}  // namespace quorix::platform
