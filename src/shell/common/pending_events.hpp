#pragma once
// Events waiting for one page or client, already serialised for it.
//
// A download reports its progress once per chunk that arrives, which on a fast line is
// tens of thousands of reports a second: more than any page can draw, and each one costs a
// call into the page. A report only ever supersedes the one before it, so while a
// download's report still waits here, the next one replaces it. A client slower than the
// network then sees fewer, fresher reports, never an older one after a newer, and always
// the last one. Every other event is kept, in order.
//
// Even one report a frame keeps a page redrawing its progress bars sixty times a second,
// which on a software-drawn display costs more than the download. take_due() therefore
// hands out progress at most once per progress_interval; a report held back stays the
// newest of its download and goes with the next take that is due, or earlier, with any
// other event that follows it, so the order never changes.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json.hpp"

namespace quorix::shell {

class PendingEvents {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds progress_interval{50};

  // Adds the event's text. Not thread-safe: the caller holds its own lock.
  void add(const std::string& name, const ordered_json& payload, std::string text);

  // The texts in the order the events happened, emptying the queue.
  std::vector<std::string> take();

  // Like take(), but progress reports that are the last events waiting stay here while the
  // previous progress went out less than progress_interval before `now`.
  std::vector<std::string> take_due(Clock::time_point now);
  // When the progress that take_due() held back may go; nothing when none waits.
  std::optional<Clock::time_point> held_until() const;

  bool empty() const { return live_ == 0; }
  // The size of the texts waiting, for the caller's backlog limit.
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    std::string text;
    std::string id;  // the download's, for a progress report that may supersede; else empty
    bool superseded = false;
    bool progress() const { return !id.empty(); }
  };
  std::vector<std::string> take_first(std::size_t count);

  std::vector<Entry> entries_;
  // Index in entries_ of each download's waiting progress report.
  std::unordered_map<std::string, std::size_t> progress_;
  std::size_t bytes_ = 0;
  std::size_t live_ = 0;
  std::optional<Clock::time_point> last_progress_;
};

}  // namespace quorix::shell
