#pragma once
// Events waiting for one page or client, already serialised for it.
//
// A download reports its progress once per chunk that arrives, which on a fast line is
// tens of thousands of reports a second: more than any page can draw, and each one costs a
// call into the page. A report only ever supersedes the one before it, so while a
// download's report still waits here, the next one replaces it. A client slower than the
// network then sees fewer, fresher reports, never an older one after a newer, and always
// the last one. Every other event is kept, in order.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json.hpp"

namespace quorix::shell {

class PendingEvents {
 public:
  // Adds the event's text. Not thread-safe: the caller holds its own lock.
  void add(const std::string& name, const ordered_json& payload, std::string text);

  // The texts in the order the events happened, emptying the queue.
  std::vector<std::string> take();

  bool empty() const { return live_ == 0; }
  // The size of the texts waiting, for the caller's backlog limit.
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    std::string text;
    bool superseded = false;
  };
  std::vector<Entry> entries_;
  // Index in entries_ of each download's waiting progress report.
  std::unordered_map<std::string, std::size_t> progress_;
  std::size_t bytes_ = 0;
  std::size_t live_ = 0;
};

}  // namespace quorix::shell
