#include "steamvr/vrserver.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "base/text.hpp"
#include "platform/process.hpp"

namespace quorix::steamvr {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kReuseFor{5000};
// The task list answers within a second; one that hangs must not hold its callers for ever.
constexpr std::chrono::milliseconds kToolLimit{15000};
constexpr const char* kCannotCheck = "Impossible de vérifier vrserver.exe: ";
constexpr const char* kToolHung = "tasklist n'a pas répondu en 15 s";

// One run of the tool, which every caller that asks meanwhile shares.
struct Check {
  bool done = false;
  std::expected<bool, std::string> result = false;
};

struct Cache {
  std::mutex mutex;
  std::condition_variable finished;
  std::optional<Clock::time_point> checked_at;
  bool running = false;
  // The run under way that started after the last invalidation, if any.
  std::shared_ptr<Check> current;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

std::expected<bool, std::string> check_vrserver() {
  auto& c = cache();
  std::unique_lock lock(c.mutex);
  if (c.checked_at && std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *c.checked_at) < kReuseFor)
    return c.running;
  // Several threads ask at once at start-up (the loop, the window hider, the start-up steps):
  // they wait for the run under way instead of each starting the tool. The tool's time
  // limit bounds the wait.
  if (auto shared = c.current) {
    c.finished.wait(lock, [&] { return shared->done; });
    return shared->result;
  }
  auto mine = std::make_shared<Check>();
  c.current = mine;
  lock.unlock();
  // The lock is not held while the tool runs.
  platform::process::Options options;
  options.timeout = kToolLimit;
  auto out = platform::process::run("tasklist", {"/FI", "IMAGENAME eq vrserver.exe", "/NH"}, options);
  std::expected<bool, std::string> result = false;
  if (!out)
    result = std::unexpected(kCannotCheck + out.error());
  else if (out->timed_out)
    result = std::unexpected(std::string(kCannotCheck) + kToolHung);
  else
    result = text::utf8_lossy(out->out).find("vrserver.exe") != std::string::npos;
  lock.lock();
  mine->done = true;
  mine->result = result;
  if (c.current == mine) {
    c.current.reset();
    if (result) {
      c.checked_at = Clock::now();
      c.running = *result;
    }
  }
  lock.unlock();
  c.finished.notify_all();
  return result;
}

bool vrserver_running() { return check_vrserver().value_or(false); }

void invalidate_vrserver_check() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.checked_at.reset();
  // A run that started before now may have seen the old state: the next caller starts its own,
  // and the older run's answer is no longer kept.
  c.current.reset();
}

}  // namespace quorix::steamvr
