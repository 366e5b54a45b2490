#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/files.hpp"

extern char** environ;

namespace quorix::platform::process {

namespace {

using Clock = std::chrono::steady_clock;

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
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

struct Spawned {
  pid_t pid;
  Fd out, err;
};

std::expected<Spawned, std::string> spawn(const std::string& program, const std::vector<std::string>& args,
                                          const Options& options, bool capture, bool detach) {
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (capture) {
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(files::system_error_text(errno));
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
      int e = errno;
      ::close(out_pipe[0]);
      ::close(out_pipe[1]);
      return std::unexpected(files::system_error_text(e));
    }
  }
  Fd out_r(out_pipe[0]), out_w(out_pipe[1]), err_r(err_pipe[0]), err_w(err_pipe[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, out_w.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_w.fd, 2);
  } else if (detach) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (options.working_dir) posix_spawn_file_actions_addchdir_np(&actions, options.working_dir->c_str());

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
    // Its own process group, so a time-out can stop the program with its children.
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  Environment env(options.env);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), env.pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return std::unexpected(files::system_error_text(rc));
  return Spawned{pid, std::move(out_r), std::move(err_r)};
}

int decode_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::expected<Output, std::string> run(const std::string& program, const std::vector<std::string>& args,
                                       const Options& options) {
  auto spawned = spawn(program, args, options, true, false);
  if (!spawned) return std::unexpected(spawned.error());
  const pid_t pid = spawned->pid;

  Output result;
  Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  const auto deadline = options.timeout ? std::optional(Clock::now() + *options.timeout) : std::nullopt;

  std::string* sinks[2] = {&result.out, &result.err};
  Fd* fds[2] = {&spawned->out, &spawned->err};
  char buf[65536];
  bool exited = false;
  int status = 0;

  auto drain = [&](int i) {
    while (true) {
      ssize_t n = ::read(fds[i]->fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      fds[i]->reset();
      return;
    }
  };

  // Output is read until the program ends; a descendant that keeps the pipes open
  // (a server the tool started) does not hold the caller up.
  while (!exited) {
    pollfd pfds[3];
    int n = 0;
    int map[3] = {-1, -1, -1};
    for (int i = 0; i < 2; ++i) {
      if (fds[i]->fd >= 0) {
        pfds[n] = {fds[i]->fd, POLLIN, 0};
        map[n++] = i;
      }
    }
    if (pidfd.fd >= 0) pfds[n++] = {pidfd.fd, POLLIN, 0};

    int wait_ms = (pidfd.fd >= 0) ? -1 : 20;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      left = std::max<long long>(0, left);
      wait_ms = (wait_ms < 0) ? static_cast<int>(left) : std::min<int>(wait_ms, static_cast<int>(left));
    }
    int ready = ::poll(pfds, static_cast<nfds_t>(n), wait_ms);
    if (ready < 0 && errno != EINTR) break;
    for (int k = 0; k < n; ++k) {
      if (map[k] >= 0 && (pfds[k].revents & (POLLIN | POLLHUP | POLLERR))) {
        int fl = ::fcntl(fds[map[k]]->fd, F_GETFL);
        ::fcntl(fds[map[k]]->fd, F_SETFL, fl | O_NONBLOCK);
        drain(map[k]);
      }
    }
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) exited = true;
    if (!exited && deadline && Clock::now() >= *deadline) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.timed_out = true;
      exited = true;
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (fds[i]->fd >= 0) {
      int fl = ::fcntl(fds[i]->fd, F_GETFL);
      ::fcntl(fds[i]->fd, F_SETFL, fl | O_NONBLOCK);
      drain(i);
    }
  }
  result.exit_code = result.timed_out ? -1 : decode_status(status);
  return result;
}

std::expected<void, std::string> spawn_detached(const std::string& program, const std::vector<std::string>& args,
                                                const Options& options) {
  auto spawned = spawn(program, args, options, false, true);
  if (!spawned) return std::unexpected(spawned.error());
  std::thread([pid = spawned->pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

std::expected<std::filesystem::path, std::string> current_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec.message());
  return p;
}

}  // namespace quorix::platform::process
