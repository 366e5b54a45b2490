/*
 * Holds the latest extra-button bits per role key in one mutex-guarded map, and the source's start
 * callback under a separate mutex. start_extra_buttons_source copies the callback under its lock
 * and calls it after releasing the lock. The callback can therefore call set_extra_buttons_source
 * or the table functions without blocking on source_mutex.
 */
#include "vr/extra_buttons.hpp"

#include <map>
#include <mutex>

namespace quorix::vr {

namespace {

std::mutex table_mutex;
std::map<std::string, std::uint32_t, std::less<>> table;
std::mutex source_mutex;
std::function<void()> source;

}  // namespace

std::optional<std::uint32_t> extra_buttons(const std::string& role_key) {
  std::lock_guard lock(table_mutex);
  auto found = table.find(role_key);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

void set_extra_buttons(const std::string& role_key, std::uint32_t bits) {
  std::lock_guard lock(table_mutex);
  // A later report for the same role key replaces the earlier bits instead of ORing into them.
  table[role_key] = bits;
}

void clear_extra_buttons() {
  std::lock_guard lock(table_mutex);
  table.clear();
}

void set_extra_buttons_source(std::function<void()> start) {
  std::lock_guard lock(source_mutex);
  source = std::move(start);
}

void start_extra_buttons_source() {
  std::function<void()> start;
  {
    std::lock_guard lock(source_mutex);
    start = source;
  }
  if (start) start();
}

}  // namespace quorix::vr
