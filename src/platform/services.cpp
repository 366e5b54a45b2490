/*
 * Runs each Service's loop on its own thread and keeps every constructed Service in a process-wide
 * set for stop_all. start creates a shared Run record; the thread sets its end flag when the loop
 * returns, and stop waits for that flag before joining. The pause helpers wake only for a stop
 * request or the time limit.
 */
#include "platform/services.hpp"

#include <algorithm>
#include <condition_variable>
#include <set>

namespace quorix::platform::services {

namespace {

constexpr std::chrono::milliseconds stop_on_destruction{1000};

// Every service of the process, for stop_all. Never destroyed: services are static objects
// whose destruction order is not this list's to know.
struct Registry {
  std::mutex mutex;
  std::set<Service*> services;
};

Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

}  // namespace

// Shared with the thread, so that a loop which outlives its Service (it overran the
// stop at destruction) still has its stop source and end flag.
struct Service::Run {
  std::stop_source stop;
  std::mutex mutex;
  std::condition_variable ended_changed;
  bool ended = false;
};

Service::Service(std::string name, std::function<void(std::stop_token)> loop)
    : name_(std::move(name)), loop_(std::move(loop)) {
  std::lock_guard lock(registry().mutex);
  registry().services.insert(this);
}

Service::~Service() {
  {
    std::lock_guard lock(registry().mutex);
    registry().services.erase(this);
  }
  // When the loop overruns the second, the thread is detached. Its lambda holds its own copies of
  // Run, the loop and the name, so it can still finish after the Service is gone.
  if (stop(stop_on_destruction)) return;
  std::lock_guard lock(mutex_);
  thread_.detach();
}

bool Service::start() {
  std::lock_guard lock(mutex_);
  // exchange returns the previous value, so only the first caller since construction or the last
  // reset sees false and goes on.
  if (started_.exchange(true)) return false;
  run_ = std::make_shared<Run>();
  thread_ = std::thread([run = run_, loop = loop_, name = name_] {
    name_this_thread(name);
    loop(run->stop.get_token());
    std::lock_guard ended_lock(run->mutex);
    run->ended = true;
    run->ended_changed.notify_all();
  });
  return true;
}

bool Service::stop(std::chrono::milliseconds limit) {
  std::lock_guard lock(mutex_);
  // run_ is null before any start and after a stop that ended the loop.
  if (!run_) return true;
  run_->stop.request_stop();
  {
    std::unique_lock ended_lock(run_->mutex);
    // On timeout run_ is kept, so a later stop can wait on the same record again and then join.
    if (!run_->ended_changed.wait_for(ended_lock, limit, [this] { return run_->ended; })) return false;
  }
  thread_.join();
  run_.reset();
  return true;
}

bool Service::reset(std::chrono::milliseconds limit) {
  if (!stop(limit)) return false;
  started_ = false;
  return true;
}

bool Service::running() const {
  std::lock_guard lock(mutex_);
  if (!run_) return false;
  std::lock_guard ended_lock(run_->mutex);
  return !run_->ended;
}

bool stop_all(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::lock_guard lock(registry().mutex);
  bool all = true;
  for (Service* s : registry().services) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Each service gets what is left of the shared deadline, clamped at zero. With 500 ms and a
    // first stop taking 300 ms, the next gets 200 ms. Later ones get 0, which still requests a
    // stop. stop is called before `&& all`, so every service is asked even after one fails.
    all = s->stop(std::max(left, std::chrono::milliseconds(0))) && all;
  }
  return all;
}

bool pause(std::stop_token stop, std::chrono::milliseconds period) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // The predicate is always false, so the wait ends only at the period's end or on a stop request;
  // a spurious wakeup just waits again.
  woken.wait_for(lock, stop, period, [] { return false; });
  return !stop.stop_requested();
}

bool pause_until(std::stop_token stop, std::chrono::steady_clock::time_point deadline) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  woken.wait_until(lock, stop, deadline, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace quorix::platform::services
