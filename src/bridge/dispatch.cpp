/*
 * Routes a named command to its table entry and runs the entry's handler: async entries go to the
 * thread pool, sync entries go through the sync executor, or run inline on the caller when no
 * executor was given. run_guarded turns an exception from a handler into an error result, so a
 * throwing handler still produces a Result for `done`. SerialExecutor supplies one worker thread
 * that drains a FIFO queue, and executor() adapts it to the SyncExecutor shape.
 */
#include "bridge/dispatch.hpp"

#include <exception>

namespace quorix::bridge {

std::string unknown_command_text(const std::string& name) { return "unknown command `" + name + "`"; }

namespace {
// Exceptions derived from std::exception report their what() text; anything else thrown gets a
// text naming the command.
Result run_guarded(const Table::Entry& entry, const json& args) {
  try {
    return entry.handler(args);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("internal error in `" + entry.name + "`"));
  }
}
}  // namespace

Dispatcher::Dispatcher(const Table& table, SyncExecutor sync, ThreadPool& pool)
    : table_(table), sync_(std::move(sync)), pool_(pool) {}

void Dispatcher::dispatch(const std::string& name, json args, std::function<void(Result)> done) const {
  const auto* entry = table_.find(name);
  if (!entry) {
    done(std::unexpected(unknown_command_text(name)));
    return;
  }
  // The task owns args and done, but `entry` points into the table, so the table must outlive
  // every queued task.
  auto task = [entry, args = std::move(args), done = std::move(done)]() mutable { done(run_guarded(*entry, args)); };
  if (entry->async)
    pool_.post(std::move(task));
  else if (sync_)
    sync_(std::move(task));
  else
    task();
}

SerialExecutor::SerialExecutor() {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (true) {
      cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      // The loop ends only when stopping is set and the queue is empty, so tasks posted before
      // destruction still run.
      if (tasks_.empty()) break;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The lock is released while a task runs, so post() can enqueue meanwhile, including from
      // the task itself.
      lock.unlock();
      task();
      lock.lock();
    }
  });
}

SerialExecutor::~SerialExecutor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void SerialExecutor::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
}

SyncExecutor SerialExecutor::executor() {
  // Captures `this`, so the returned executor must not be used after the SerialExecutor is
  // destroyed.
  return [this](std::function<void()> task) { post(std::move(task)); };
}

}  // namespace quorix::bridge
