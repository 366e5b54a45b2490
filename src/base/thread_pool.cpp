/*
 * A pool whose workers take tasks from one queue under one mutex. The base_ permanent workers wait
 * indefinitely in 30-second rounds. post adds a temporary worker when queued tasks outnumber idle
 * workers, up to max_, and that worker leaves after 30 seconds without work. The destructor sets
 * stopping_ and waits until every worker has emptied the queue and counted itself out.
 */
#include "base/thread_pool.hpp"

#include <algorithm>
#include <chrono>

namespace quorix {

ThreadPool::ThreadPool(size_t base_workers, size_t max_workers)
    : base_(std::max<size_t>(1, base_workers)), max_(std::max(base_, max_workers)) {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < base_; ++i) spawn_worker(true);
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [&] { return workers_ == 0; });
}

ThreadPool& ThreadPool::shared() {
  // Never destroyed: async tasks may still run while the process exits.
  static auto* pool = new ThreadPool(std::max(4u, std::thread::hardware_concurrency()));
  return *pool;
}

void ThreadPool::spawn_worker(bool permanent) {
  ++workers_;
  std::thread([this, permanent] { run(permanent); }).detach();
}

void ThreadPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (idle_ < tasks_.size() && workers_ < max_) spawn_worker(false);
  }
  cv_.notify_one();
}

void ThreadPool::run(bool permanent) {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    bool woke = cv_.wait_for(lock, std::chrono::seconds(30), [&] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (stopping_ && tasks_.empty()) break;
    if (!woke) {
      if (!permanent) break;
      continue;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
  if (--workers_ == 0) done_cv_.notify_all();
}

}  // namespace quorix
