#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/thread_pool.hpp"
#include "bridge/table.hpp"

namespace quorix::bridge {

// Runs a task on the thread that serves synchronous commands (the GTK main loop in the
// desktop shell, one dispatch thread in the headless host, the caller in quorixctl).
using SyncExecutor = std::function<void(std::function<void()>)>;

// Sync commands go through the executor in arrival order, or run at once on the calling
// thread when the executor is empty; async commands run on the pool. `done` is called
// exactly once, on whichever thread finished the call.
class Dispatcher {
 public:
  Dispatcher(const Table& table, SyncExecutor sync, ThreadPool& pool);

  void dispatch(const std::string& name, json args, std::function<void(Result)> done) const;

 private:
  const Table& table_;
  SyncExecutor sync_;
  ThreadPool& pool_;
};

std::string unknown_command_text(const std::string& name);

// One thread running tasks one at a time in the order they were posted.
class SerialExecutor {
 public:
  SerialExecutor();
  ~SerialExecutor();
  void post(std::function<void()> task);
  SyncExecutor executor();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorix::bridge
