/*
 * Builds a LAN host for a test. It first checks that each needed program is executable, then
 * writes the publish commands to a file under the state folder. It creates a veth pair whose test
 * end gets test_address, and starts the lan-host script under unshare in new network, mount and
 * PID namespaces. Once the child's network namespace differs from this process's, the other veth
 * end moves into it. Construction then blocks until the script prints READY.
 */
#include "lan_host.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "test_env.hpp"

namespace quorix::test {

namespace fs = std::filesystem;

namespace {

// What the host needs; a missing one fails the test rather than skipping it.
constexpr const char* needed_programs[] = {"/usr/sbin/avahi-daemon",
                                           "/usr/bin/avahi-publish-service",
                                           "/usr/bin/avahi-publish-address",
                                           "/usr/bin/dbus-daemon",
                                           "/usr/bin/unshare",
                                           "/usr/sbin/ip"};

void run(const std::string& command) {
  // Any nonzero status throws with the command text. Because the ip commands are chained with &&,
  // the first failure skips the rest.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string network_of(const std::string& pid) {
  std::error_code ec;
  // Reads the namespace link, of the form "net:[inode]". A missing process gives an empty path
  // instead of throwing.
  return fs::read_symlink("/proc/" + pid + "/ns/net", ec).string();
}

}  // namespace

LanHost::LanHost(const fs::path& state, const std::vector<std::string>& addresses,
                 const std::vector<std::string>& commands) {
  for (const char* program : needed_programs)
    if (::access(program, X_OK) != 0)
      throw std::runtime_error(std::string(program) + " is missing: scripts/setup installs it");
  fs::create_directories(state);
  const fs::path commands_file = state / "commands";
  {
    std::ofstream out(commands_file);
    for (const auto& line : commands) out << line << "\n";
  }
  std::string joined;
  for (const auto& a : addresses) joined += (joined.empty() ? "" : ",") + a;

  run("/usr/sbin/ip link add v0 type veth peer name v1 && /usr/sbin/ip addr add " + std::string(test_address) +
      "/24 dev v0 && /usr/sbin/ip link set v0 up");
  child_ = std::make_unique<Child>(
      "/usr/bin/unshare",
      std::vector<std::string>{"--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc", "--propagation",
                               "private", (source_dir() / "tests" / "support" / "lan-host").string(), state.string(),
                               joined, commands_file.string()});
  // The host's end of the pair moves into its network once unshare has made it.
  const std::string pid = std::to_string(child_->pid());
  const std::string ours = network_of("self");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polls every 10 ms for up to 5 s. An empty read means /proc has no entry yet, and the same link
  // as ours means unshare has not made the namespace yet.
  while (network_of(pid) == ours || network_of(pid).empty()) {
    if (std::chrono::steady_clock::now() > end) throw std::runtime_error("the LAN host made no network");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run("/usr/sbin/ip link set v1 netns " + pid);
  // Lines before READY are skipped. An empty line ends the wait with an error that points at the
  // state folder.
  for (std::string line = child_->read_line(); line != "READY"; line = child_->read_line())
    if (line.empty()) throw std::runtime_error("the LAN host did not start; see " + state.string());
}

}  // namespace quorix::test
