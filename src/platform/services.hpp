#pragma once
// Long-lived background services (the SteamVR window hider, the tracker loop, the camera
// watcher, the Wi-Fi downloader, the sidecar manager): each a loop on a thread of its
// own, started at most once per process, stopped on request.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace quorix::platform::services {

class Service {
 public:
  // `loop` runs on the service's thread until it returns. It looks at the stop token
  // between units of work and waits with pause(), so that a stop is answered at once
  // rather than after a whole period. `name` names the thread for debuggers and
  // process listings (Linux keeps its first 15 bytes).
  Service(std::string name, std::function<void(std::stop_token)> loop);
  // Stops the loop, waiting up to a second; a loop that overruns is left to finish alone.
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Starts the thread unless the service has started before; true when this call
  // started it. The started flag is swapped before the thread exists, so of two callers
  // racing, one starts it.
  bool start();

  // Asks the loop to stop and waits up to `limit` for it to end; true when it has ended
  // (or never ran). A loop that overruns goes on, and a later stop can wait again. A
  // stopped service does not start again unless reset.
  bool stop(std::chrono::milliseconds limit);

  // For tests: stops the service like stop(), then lets the next start() run it afresh.
  // False, and still started, when the loop did not end in time.
  bool reset(std::chrono::milliseconds limit);

  // Started and its loop not yet ended.
  bool running() const;

 private:
  struct Run;

  const std::string name_;
  const std::function<void(std::stop_token)> loop_;
  std::atomic<bool> started_{false};
  mutable std::mutex mutex_;  // guards thread_ and run_
  std::thread thread_;
  std::shared_ptr<Run> run_;
};

// Stops every service of the process that runs, each in turn, within `limit` in all; true when
// every one has ended. A program calls it before it ends, so that no loop is left running
// while the process takes down what the loops use.
bool stop_all(std::chrono::milliseconds limit);

// Waits `period`, or less when a stop is requested; false when it was.
bool pause(std::stop_token stop, std::chrono::milliseconds period);

// Waits until `deadline`, or less when a stop is requested; false when it was. A loop that
// keeps a period sleeps to its next deadline with this, so that its rate does not drift by
// the rounding of each wait.
bool pause_until(std::stop_token stop, std::chrono::steady_clock::time_point deadline);

// Names the calling thread.
void name_this_thread(const std::string& name);

}  // namespace quorix::platform::services
