#include "steamvr/vrserver.hpp"

#include <chrono>
#include <mutex>
#include <optional>

#include "base/text.hpp"
#include "platform/process.hpp"

namespace quorix::steamvr {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kReuseFor{5000};

struct Cache {
  std::mutex mutex;
  std::optional<Clock::time_point> checked_at;
  bool running = false;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

std::expected<bool, std::string> check_vrserver() {
  auto& c = cache();
  {
    std::lock_guard lock(c.mutex);
    if (c.checked_at && std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *c.checked_at) < kReuseFor)
      return c.running;
  }
  // The lock is not held while the tool runs.
  auto out = platform::process::run("tasklist", {"/FI", "IMAGENAME eq vrserver.exe", "/NH"});
  if (!out) return std::unexpected("Impossible de vérifier vrserver.exe: " + out.error());
  const bool running = text::utf8_lossy(out->out).find("vrserver.exe") != std::string::npos;
  std::lock_guard lock(c.mutex);
  c.checked_at = Clock::now();
  c.running = running;
  return running;
}

bool vrserver_running() { return check_vrserver().value_or(false); }

void invalidate_vrserver_check() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.checked_at.reset();
}

}  // namespace quorix::steamvr
