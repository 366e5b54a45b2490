#pragma once
#include <string>
#include <vector>

#include "child.hpp"

namespace quorix::test {

// quorix-headless from the build folder on a free port, its ready line read; killed when
// the object goes. Throws when the ready line is missing or malformed.
struct HeadlessHost {
  explicit HeadlessHost(const std::vector<std::string>& args);

  Child process;
  unsigned short port = 0;
  std::string token;
  std::string url;  // as the ready line gives it

  std::string origin() const;
  // Header lines that pass the host's checks: the token and the host's own origin.
  std::string auth() const;
};

}  // namespace quorix::test
