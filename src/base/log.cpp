/*
 * Writes prefixed diagnostic lines to standard error, one whole line per write under a static
 * mutex so lines from different threads do not interleave, and flushes each one at once.
 */
#include "base/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace quorix::log {

namespace {

void write(std::string out) {
  static std::mutex m;
  out.push_back('\n');
  std::lock_guard lock(m);
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void line(std::string_view message) { write("[Quorix] " + std::string(message)); }

void tagged(std::string_view tag, std::string_view message) {
  write("[Quorix][" + std::string(tag) + "] " + std::string(message));
}

}  // namespace quorix::log
