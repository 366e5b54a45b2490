#pragma once
// Lines handed from a reader thread to the thread that acts on them. It holds a bounded
// number of lines: a writer that gets ahead waits, which in turn makes the program that
// prints them wait, so a flood of output never fills memory.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace quorix::software {

class LineChannel {
 public:
  static constexpr std::size_t capacity = 1024;

  // Waits for room; false once the receiver has left, when the writer should stop.
  bool send(std::string line);
  // No more lines will come.
  void close();
  // The receiver leaves: a waiting or later send returns false.
  void leave();

  enum class Received { line, none_yet, closed };
  // The next line, waiting at most `limit`; `closed` once the writer closed and every line
  // was taken.
  Received receive(std::string& line, std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> lines_;
  bool closed_ = false;
  bool left_ = false;
};

}  // namespace quorix::software
