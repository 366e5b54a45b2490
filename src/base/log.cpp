#include "base/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace quorix::log {

void line(std::string_view message) {
  static std::mutex m;
  std::string out = "[Quorix] ";
  out.append(message);
  out.push_back('\n');
  std::lock_guard lock(m);
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace quorix::log
