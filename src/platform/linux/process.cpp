#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <thread>
#include <utility>

#include "base/files.hpp"

extern char** environ;

namespace quorix::platform::process {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd = std::exchange(o.fd, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Environment {
  std::vector<std::string> storage;
  std::vector<char*> pointers;

  explicit Environment(const std::vector<std::pair<std::string, std::string>>& overrides) {
    for (char** e = environ; e && *e; ++e) {
      std::string_view entry(*e);
      auto name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const auto& [k, _] : overrides) replaced = replaced || k == name;
      if (!replaced) storage.emplace_back(entry);
    }
    for (const auto& [k, v] : overrides) storage.push_back(k + "=" + v);
    for (auto& s : storage) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
};

struct Pipe {
  Fd read, write;
};

// Both ends close on exec, so a program started at the same time by another thread
// cannot keep them open; the child's own end is duplicated onto its standard stream.
std::expected<Pipe, std::string> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(files::system_error_text(errno));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A descriptor for each of the child's standard streams, or one of these.
constexpr int null_stream = -1;     // /dev/null
constexpr int inherit_stream = -2;  // the launcher's own

std::expected<pid_t, std::string> spawn(const std::string& program, const std::vector<std::string>& args,
                                        const std::optional<std::filesystem::path>& working_dir,
                                        const std::vector<std::pair<std::string, std::string>>& env_overrides,
                                        std::array<int, 3> streams, bool detach) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int target = 0; target < 3; ++target) {
    if (streams[target] >= 0)
      posix_spawn_file_actions_adddup2(&actions, streams[target], target);
    else if (streams[target] == null_stream)
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // Nothing but the three streams: a socket or pipe end left open in a long-lived child
  // (the OpenXR sidecar) would keep a peer waiting for an end that never comes, as Windows
  // avoids with its exact handle list.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (working_dir) posix_spawn_file_actions_addchdir_np(&actions, working_dir->c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigset_t none;
  sigemptyset(&none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  if (detach) {
    flags |= POSIX_SPAWN_SETSID;
  } else {
    // Its own process group, so the program can be stopped with everything it started.
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  Environment env(env_overrides);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), env.pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return std::unexpected(files::system_error_text(rc));
  return pid;
}

// Writing to a pipe whose reader is gone raises SIGPIPE, whose default action would end
// the launcher. The signal is held back for this thread and discarded, so the write
// only fails with EPIPE.
ssize_t write_quietly(int fd, std::string_view bytes) {
  sigset_t pipe_signal, previous, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  ::sigpending(&pending);
  const bool already_pending = sigismember(&pending, SIGPIPE);
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  const int error = errno;
  if (n < 0 && error == EPIPE && !already_pending) {
    const timespec now{};
    while (::sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return n;
}

int poll_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Where pidfd_open is refused (old kernels, some sandboxes) the end of the program is
// looked for this often.
constexpr int exit_check_ms = 20;

}  // namespace

struct Child::System {
  pid_t pid = -1;
  Fd input, output, errors, pidfd;
  // Set once the program has ended. Its zombie is kept until this object goes, so that
  // its process and group ids cannot be given to another program meanwhile.
  std::optional<int> exit_code;
  // Reaped behind our back (SIGCHLD ignored): its ids may already belong to others.
  bool reaped_elsewhere = false;

  ~System() {
    if (!ended()) kill_group();
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  void kill_group() {
    if (!reaped_elsewhere) ::kill(-pid, SIGKILL);
  }

  bool ended() {
    if (exit_code) return true;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
      if (errno == EINTR) continue;
      reaped_elsewhere = true;
      exit_code = -1;
      return true;
    }
    if (info.si_pid == 0) return false;
    exit_code = info.si_code == CLD_EXITED ? info.si_status : -1;
    return true;
  }
};

std::expected<Child, std::string> Child::start(const std::string& program, const std::vector<std::string>& args,
                                               const ChildOptions& options) {
  auto input = make_pipe();
  if (!input) return std::unexpected(input.error());
  auto output = make_pipe();
  if (!output) return std::unexpected(output.error());
  std::optional<Pipe> errors;
  if (options.error_stream == ErrorStream::capture) {
    auto made = make_pipe();
    if (!made) return std::unexpected(made.error());
    errors = std::move(*made);
  }

  auto pid = spawn(program, args, options.working_dir, options.env,
                   {input->read.fd, output->write.fd, errors ? errors->write.fd : inherit_stream}, false);
  if (!pid) return std::unexpected(pid.error());

  std::unique_ptr<System, Drop> system(new System);
  system->pid = *pid;
  system->input = std::move(input->write);
  system->output = std::move(output->read);
  if (errors) system->errors = std::move(errors->read);
  for (const Fd* fd : {&system->input, &system->output, &system->errors})
    if (fd->fd >= 0) set_nonblocking(fd->fd);
  system->pidfd = Fd(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));
  return Child(std::move(system), options);
}

void Child::Drop::operator()(System* system) const { delete system; }

int Child::id() const { return system_->pid; }

std::expected<void, std::string> Child::write(std::string_view bytes, milliseconds limit) {
  const int fd = system_->input.fd;
  if (fd < 0) return std::unexpected(files::system_error_text(EPIPE));
  const auto deadline = deadline_after(limit);
  while (!bytes.empty()) {
    const ssize_t n = write_quietly(fd, bytes);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return std::unexpected(files::system_error_text(errno));
    if (Clock::now() >= deadline) return std::unexpected(input_timed_out);
    pollfd room{fd, POLLOUT, 0};
    ::poll(&room, 1, poll_ms(deadline));
  }
  return {};
}

void Child::close_input() { system_->input.reset(); }

bool Child::output_open() const { return system_->output.fd >= 0; }
bool Child::errors_open() const { return system_->errors.fd >= 0; }

void Child::pull(Clock::time_point deadline, bool wake_on_exit) {
  auto& s = *system_;
  std::array<pollfd, 3> fds{};
  std::array<std::pair<Fd*, std::string*>, 2> streams{{{&s.output, &out_}, {&s.errors, &err_}}};
  nfds_t count = 0;
  for (auto& [fd, sink] : streams)
    if (fd->fd >= 0) fds[count++] = {fd->fd, POLLIN, 0};
  int timeout = poll_ms(deadline);
  if (wake_on_exit) {
    if (s.ended())
      timeout = 0;
    else if (s.pidfd.fd >= 0)
      fds[count++] = {s.pidfd.fd, POLLIN, 0};
    else
      timeout = std::min(timeout, exit_check_ms);
  }
  if (::poll(fds.data(), count, timeout) <= 0) return;

  char buffer[65536];
  for (auto& [fd, sink] : streams) {
    if (fd->fd < 0) continue;
    const ssize_t n = ::read(fd->fd, buffer, sizeof buffer);
    if (n > 0)
      sink->append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
      fd->reset();
  }
}

std::optional<int> Child::wait(milliseconds limit) {
  auto& s = *system_;
  const auto deadline = deadline_after(limit);
  while (!s.ended()) {
    if (Clock::now() >= deadline) return std::nullopt;
    pollfd end{s.pidfd.fd, POLLIN, 0};
    if (s.pidfd.fd >= 0)
      ::poll(&end, 1, poll_ms(deadline));
    else
      ::poll(nullptr, 0, std::min(poll_ms(deadline), exit_check_ms));
  }
  return s.exit_code;
}

void Child::kill() {
  // Also after the program has ended: its zombie still holds the group id.
  system_->kill_group();
}

struct Started::Watch {
  std::atomic<bool> ended = false;
};

bool Started::running() const { return !watch_->ended.load(); }

std::expected<Started, std::string> spawn_watched(const std::string& program, const std::vector<std::string>& args,
                                                  const Options& options) {
  auto pid = spawn(program, args, options.working_dir, options.env, {null_stream, null_stream, null_stream}, true);
  if (!pid) return std::unexpected(pid.error());
  auto watch = std::make_shared<Started::Watch>();
  // The reaper is the only one to wait for the program, so its end is known without a
  // process id that the system could give to another program later.
  std::thread([pid = *pid, watch] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    watch->ended = true;
  }).detach();
  return Started(std::move(watch));
}

std::expected<void, std::string> spawn_detached(const std::string& program, const std::vector<std::string>& args,
                                                const Options& options) {
  auto started = spawn_watched(program, args, options);
  if (!started) return std::unexpected(started.error());
  return {};
}

std::expected<std::filesystem::path, std::string> current_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec.message());
  return p;
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace quorix::platform::process
