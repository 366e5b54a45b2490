#pragma once
// Everything one program started, found again to end it all, including what left its
// process group and session with setsid (which a kill of the group misses).
//
// Where the system offers it, the run gets a cgroup v2 of its own below the launcher's: a
// process cannot leave its cgroup without writing to the cgroup files, which takes the
// rights of their owner (root), and the kernel ends every member at once (cgroup.kill). As
// root on a cgroup v2 system that is always so. Elsewhere (cgroup v1 only, no right to
// write there) the run's leader is made the subreaper of everything below it, so that an
// orphan stays its descendant instead of going to init, and the descendants are found by
// their parent ids in /proc, each stopped as it is found so that none can fork out of reach
// before all are killed.
#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace quorix::platform::linux_runs {

class RunGroup {
 public:
  // A new cgroup for one run, or nothing to contain with (then kill_all walks /proc).
  static RunGroup make();
  RunGroup(RunGroup&& other) noexcept;
  RunGroup& operator=(RunGroup&&) = delete;
  RunGroup(const RunGroup&) = delete;
  RunGroup& operator=(const RunGroup&) = delete;
  // Ends whatever is still in the cgroup and removes it.
  ~RunGroup();

  // In the child between fork and exec (async-signal-safe): joins the cgroup, and makes the
  // child the subreaper of its descendants.
  void enter_in_child() const;

  // In the parent once the child runs: keeps the cgroup only when the child is in it.
  void confirm(pid_t leader);

  // Kills the leader, its process group and every process of the run, at once.
  void kill_all(pid_t leader) const;

 private:
  RunGroup() = default;
  std::optional<std::filesystem::path> cgroup_;
  int procs_ = -1;  // the cgroup's cgroup.procs, open for writing
};

}  // namespace quorix::platform::linux_runs
