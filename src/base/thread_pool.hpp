#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorix {

// The shared pool for asynchronous commands. Tasks may block for long (installers,
// SteamVR start-up), so the pool grows when every worker is busy, up to a cap, and
// idle extra workers leave after a while.
class ThreadPool {
 public:
  explicit ThreadPool(size_t base_workers, size_t max_workers = 64);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void post(std::function<void()> task);

  static ThreadPool& shared();

 private:
  void spawn_worker(bool permanent);
  void run(bool permanent);

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  std::condition_variable done_cv_;
  size_t base_, max_;
  size_t workers_ = 0;
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace quorix
