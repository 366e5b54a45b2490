#pragma once
// A host on a test's network, for a test process that has entered a network namespace of
// its own: tests/support/lan-host runs Debian's avahi-daemon in network, mount and process
// namespaces of its own, joined to the test's by a veth pair. The test's end has
// `test_address`; the host has the addresses given. Everything it started ends with it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child.hpp"

namespace quorix::test {

inline constexpr const char* test_address = "198.18.0.1";

class LanHost {
 public:
  // `commands`: avahi-publish-* command lines run on the host, and "--" to wait until those
  // before it are established. Throws when a program is missing or the host does not start.
  LanHost(const std::filesystem::path& state, const std::vector<std::string>& addresses,
          const std::vector<std::string>& commands);

 private:
  std::unique_ptr<Child> child_;
};

}  // namespace quorix::test
