// How the Wi-Fi downloader finds cameras, against responders nobody here wrote: Debian's
// avahi-daemon on another host of the test's network (tests/support/lan-host), and by SSDP
// against the stand-in camera (sim/camera/ccapi-camera). Each case runs in a network
// namespace of its own.
#include <sched.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "camera/wifi_discovery.hpp"
#include "child.hpp"
#include "lan_host.hpp"
#include "test_env.hpp"

namespace quorix::camera::wifi {
// Candidates are equal when ip, port and model all match, which lets EXPECT_EQ compare whole
// vectors of them.
bool operator==(const Candidate& a, const Candidate& b) {
  return a.ip == b.ip && a.port == b.port && a.model == b.model;
}
void PrintTo(const Candidate& c, std::ostream* os) { *os << c.ip << ":" << c.port << " \"" << c.model << "\""; }
}  // namespace quorix::camera::wifi

namespace quorix::test {
namespace {

namespace wifi = camera::wifi;
using namespace std::chrono_literals;

// One discovery run with a callback that always answers false and durations of 5000 ms and 100 ms;
// every case below compares its whole result.
std::vector<wifi::Candidate> discover() {
  return wifi::discover([] { return false; }, {std::chrono::milliseconds{5000}, std::chrono::milliseconds{100}});
}

class WifiDiscoveryTest : public SandboxTest {
 protected:
  // A network of its own: a loopback interface that carries multicast, and nothing else.
  static void enter_private_network() {
    // unshare gives the process a fresh network namespace whose only interface is a loopback that
    // starts down; each call moves to a new one, so no case starts with the previous case's
    // addresses.
    ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << "these tests need root (or CAP_SYS_ADMIN) for a network namespace";
    ASSERT_EQ(std::system("/usr/sbin/ip link set lo up multicast on && /usr/sbin/ip route add 224.0.0.0/4 dev lo"), 0);
  }
};

// Concatenates count copies: repeated("x", 60) is sixty x's, and a count of zero or less gives an
// empty string.
std::string repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

struct AvahiCase {
  const char* what;
  std::vector<std::string> host_addresses;
  std::vector<std::string> commands;
  std::string camera_ip = "198.18.0.2";
};

std::vector<AvahiCase> avahi_cases() {
  // The camera is on port 8080 with a TXT property md; the backslash keeps "EOS R6" as one shell
  // word. Every case expects that port and model.
  const std::string camera = R"(avahi-publish-service "Canon EOS R6" _http._tcp 8080 md=EOS\ R6)";
  AvahiCase several{"several hosts, each with its own address", {"198.18.0.2", "198.18.0.3", "198.18.0.4"}, {}};
  several.commands = {
      "avahi-publish-address -R printer.local 198.18.0.3",
      "avahi-publish-address -R eos.local 198.18.0.4",
      "--",
      R"(avahi-publish-service -H printer.local "Office printer" _http._tcp 80 note=lobby)",
      R"(avahi-publish-service "Storage" _http._tcp 5000)",
      "avahi-publish-service -H eos.local" + camera.substr(std::string("avahi-publish-service").size())};
  several.camera_ip = "198.18.0.4";

  // Long names and TXT records: an answer cut to 512 bytes holds only a few of them.
  AvahiCase eleven{"one host announcing 11 services", {"198.18.0.2"}, {}};
  for (int i = 1; i <= 10; ++i) {
    eleven.commands.push_back("avahi-publish-service \"Web interface number " + std::to_string(i) +
                              " of the venue's lighting desk\" _http._tcp " + std::to_string(9000 + i) + " path=/" +
                              repeated("x", 60));
    // The camera goes in after the fifth service, making it the sixth of eleven announcements.
    if (i == 5) eleven.commands.push_back(camera);
  }

  AvahiCase fakes{"70 instances without an address announced ahead of the camera", {"198.18.0.2"}, {}};
  // No command here publishes an address for nowhere.local, so none of these seventy instances
  // resolves to a host.
  for (int i = 1; i <= 70; ++i)
    fakes.commands.push_back("avahi-publish-service -H nowhere.local \"Canon EOS fake " + std::to_string(i) +
                             "\" _http._tcp 80");
  fakes.commands.push_back("--");
  fakes.commands.push_back(camera);

  AvahiCase hostile{"hosts naming loopback, unspecified and multicast addresses", {"198.18.0.2"}, {}};
  const char* bad[] = {"127.0.0.1", "0.0.0.0", "224.0.0.1"};
  for (int i = 0; i < 3; ++i)
    hostile.commands.push_back("avahi-publish-address -R bad" + std::to_string(i) + ".local " + bad[i]);
  hostile.commands.push_back("--");
  for (int i = 0; i < 3; ++i)
    hostile.commands.push_back("avahi-publish-service -H bad" + std::to_string(i) + ".local \"Canon EOS bad " +
                               std::to_string(i) + "\" _http._tcp 80");
  hostile.commands.push_back(camera);
  return {several, eleven, fakes, hostile};
}

TEST_F(WifiDiscoveryTest, AvahiOnAnotherHostGivesTheCameraAndNothingElse) {
  int n = 0;
  for (const auto& c : avahi_cases()) {
    SCOPED_TRACE(c.what);
    enter_private_network();
    // n gives each case its own folder, host0 to host3; the host goes out of scope when the loop
    // body ends, before the next case enters its namespace.
    LanHost host(root / ("host" + std::to_string(n++)), c.host_addresses, c.commands);
    const std::vector<wifi::Candidate> camera{{c.camera_ip, 8080, "EOS R6"}};
    EXPECT_EQ(discover(), camera);
  }
}

// The port of the stand-in camera, read from the line it prints once ready.
std::uint16_t ready_port(Child& camera) {
  // read_line blocks until the program prints a line, or returns what is left once its output
  // ends, so a failed start shows up in the message below.
  const std::string line = camera.read_line(), tag = "CCAPI_CAMERA_READY ";
  if (!line.starts_with(tag)) throw std::runtime_error("the stand-in camera did not start: " + line);
  return json::parse(line.substr(tag.size()))["port"].get<std::uint16_t>();
}

TEST_F(WifiDiscoveryTest, CameraAnsweringOnlySsdpIsFoundFromItsDescription) {
  enter_private_network();
  Child camera((source_dir() / "sim" / "camera" / "ccapi-camera").string(), {"--mdns", "off", "--model", "EOS R8"});
  const std::uint16_t port = ready_port(camera);
  const std::vector<wifi::Candidate> expected{{"127.0.0.1", port, "EOS R8"}};
  EXPECT_EQ(discover(), expected);
}

}  // namespace
}  // namespace quorix::test
