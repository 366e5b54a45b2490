#include "platform/environment.hpp"

extern char** environ;

namespace quorix::platform::environment {

std::vector<std::string> entries() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace quorix::platform::environment
