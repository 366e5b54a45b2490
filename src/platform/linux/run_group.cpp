#include "platform/linux/run_group.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorix::platform::linux_runs {

namespace fs = std::filesystem;

namespace {

// How long the members of a killed cgroup may take to go before it is removed anyway.
constexpr auto empty_wait = std::chrono::seconds(2);
constexpr auto empty_check = std::chrono::milliseconds(5);
// Rounds of the /proc walk: each finds the children that the previous round's processes
// forked before they were stopped.
constexpr int walk_rounds = 64;

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The folder of the launcher's own cgroup v2, from where the unified hierarchy is mounted
// and the "0::" line of /proc/self/cgroup; nullopt on a system without one.
std::optional<fs::path> own_cgroup() {
  std::optional<fs::path> mount;
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, word;
    fields >> id >> parent >> device >> root >> point;
    while (fields >> word && word != "-") {
    }
    std::string type;
    fields >> type;
    if (type == "cgroup2" && root == "/") mount = point;
  }
  if (!mount) return std::nullopt;
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);)
    if (line.starts_with("0::/")) return *mount / line.substr(4);
  return std::nullopt;
}

std::vector<pid_t> members(const fs::path& cgroup) {
  std::vector<pid_t> pids;
  std::istringstream in(read_text(cgroup / "cgroup.procs"));
  for (pid_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

bool write_text(const fs::path& file, const char* text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto size = static_cast<ssize_t>(std::char_traits<char>::length(text));
  const bool written = ::write(fd, text, static_cast<std::size_t>(size)) == size;
  ::close(fd);
  return written;
}

// Every process's parent, from /proc/N/stat: the field after the name, which is in
// parentheses and may itself hold parentheses and spaces.
std::multimap<pid_t, pid_t> children_by_parent() {
  std::multimap<pid_t, pid_t> children;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_text(it->path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state;
    pid_t parent;
    if (rest >> state >> parent) children.emplace(parent, static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

// Stops the leader's descendants as they are found, until a walk finds no new one, then
// kills them all.
void kill_descendants(pid_t leader) {
  ::kill(leader, SIGSTOP);
  std::set<pid_t> found;
  for (int round = 0; round < walk_rounds; ++round) {
    const auto children = children_by_parent();
    std::vector<pid_t> todo{leader};
    bool grew = false;
    while (!todo.empty()) {
      const pid_t parent = todo.back();
      todo.pop_back();
      for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
        todo.push_back(it->second);
        if (found.insert(it->second).second) {
          ::kill(it->second, SIGSTOP);
          grew = true;
        }
      }
    }
    if (!grew) break;
  }
  for (pid_t pid : found) ::kill(pid, SIGKILL);
}

std::atomic<unsigned> next_run{0};

}  // namespace

RunGroup RunGroup::make() {
  RunGroup group;
  const auto parent = own_cgroup();
  if (!parent) return group;
  for (int tries = 0; tries < 16; ++tries) {
    const fs::path folder = *parent / ("quorix-run-" + std::to_string(::getpid()) + "-" + std::to_string(next_run++));
    if (::mkdir(folder.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return group;
    }
    group.procs_ = ::open((folder / "cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
    if (group.procs_ < 0) {
      ::rmdir(folder.c_str());
      return group;
    }
    group.cgroup_ = folder;
    return group;
  }
  return group;
}

RunGroup::RunGroup(RunGroup&& other) noexcept
    : cgroup_(std::exchange(other.cgroup_, std::nullopt)), procs_(std::exchange(other.procs_, -1)) {}

RunGroup::~RunGroup() {
  if (procs_ >= 0) ::close(procs_);
  if (!cgroup_) return;
  const auto deadline = std::chrono::steady_clock::now() + empty_wait;
  while (true) {
    const auto left = members(*cgroup_);
    if (left.empty() || std::chrono::steady_clock::now() >= deadline) break;
    if (!write_text(*cgroup_ / "cgroup.kill", "1"))
      for (pid_t pid : left) ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(empty_check);
  }
  ::rmdir(cgroup_->c_str());
}

void RunGroup::enter_in_child() const {
  if (procs_ >= 0) {
    while (::write(procs_, "0", 1) < 0 && errno == EINTR) {
    }
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void RunGroup::confirm(pid_t leader) {
  if (!cgroup_) return;
  const auto in = members(*cgroup_);
  if (std::find(in.begin(), in.end(), leader) != in.end()) return;
  ::close(std::exchange(procs_, -1));
  ::rmdir(cgroup_->c_str());
  cgroup_.reset();
}

void RunGroup::kill_all(pid_t leader) const {
  if (cgroup_) {
    // Before Linux 5.14 there is no cgroup.kill: each member is killed by its id.
    if (!write_text(*cgroup_ / "cgroup.kill", "1"))
      for (pid_t pid : members(*cgroup_)) ::kill(pid, SIGKILL);
  } else {
    kill_descendants(leader);
  }
  ::kill(-leader, SIGKILL);
}

}  // namespace quorix::platform::linux_runs
