// Attacks on the loopback host from another program of this machine: oversized requests
// without the token, slow and idle connections, and an event stream that is never read.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child.hpp"
#include "headless.hpp"
#include "shell/headless/admission.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quorix::test::http;

// Every wait of the host on a client, shortened through QUORIX_HEADLESS_TIMEOUT_MS.
constexpr auto host_timeout = 1000ms;
// How much longer than that a test waits for the host to act, on a loaded machine.
constexpr auto grace = 5s;

enum class End { closed, reset, still_open };

// A client socket on 127.0.0.1 whose every wait is bounded.
class Client {
 public:
  explicit Client(unsigned short port, int receive_buffer = 0)
      : fd_(quorix::test::connect_loopback(port, receive_buffer)) {
    const timeval send_limit{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends what the host takes; false at the first error.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Reads into `received` until the host ends the connection or the deadline passes.
  End read_to_end(Clock::time_point deadline) { return read(deadline, {}); }

  // Reads until `received` holds the text; false when the connection ends or the deadline passes first.
  bool read_until(std::string_view text, Clock::time_point deadline) {
    return read(deadline, text) == End::still_open && received.find(text) != std::string::npos;
  }

  // Whether the host has ended the connection, seen without reading what it sent before.
  bool was_reset() const {
    pollfd p{fd_, 0, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
  }

  // Whether the host has ended or begun to end the connection.
  bool ended() const {
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1;
  }

  std::string received;

 private:
  End read(Clock::time_point deadline, std::string_view until) {
    char buf[65536];
    while (until.empty() || received.find(until) == std::string::npos) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return End::still_open;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      const auto n = ::recv(fd_, buf, sizeof buf, 0);
      if (n == 0) return End::closed;
      if (n < 0 && errno != EINTR && errno != EAGAIN) return End::reset;
      if (n > 0) received.append(buf, static_cast<size_t>(n));
    }
    return End::still_open;
  }

  int fd_;
};

// The most memory the process has held (VmHWM), in KiB.
long peak_memory_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  throw std::runtime_error("no VmHWM for process " + std::to_string(pid));
}

class HostUnderAttack : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    env.set("QUORIX_HEADLESS_TIMEOUT_MS", std::to_string(host_timeout.count()));
    write(root / "ui" / "index.html", "<!doctype html>");
    host = std::make_unique<quorix::test::HeadlessHost>(std::vector<std::string>{"--static", (root / "ui").string()});
    port = host->port;
    host_line = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    token_line = "X-Quorix-Token: " + host->token + "\r\n";
    origin_line = "Origin: " + host->origin() + "\r\n";
  }

  quorix::test::HttpReply invoke(const std::string& name, const std::string& args) {
    return http(port, "POST", "/api/invoke/" + name, host->auth() + "Content-Type: application/json\r\n", args);
  }

  std::unique_ptr<quorix::test::HeadlessHost> host;
  unsigned short port = 0;
  std::string host_line, token_line, origin_line;
};

TEST_F(HostUnderAttack, RefusesBeforeReadingTheBodyOrMoreThanTheHeaderBound) {
  constexpr std::size_t sixty_mib = 60u << 20;
  const std::string post = "POST /api/invoke/set_kiosk_on_startup HTTP/1.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: " + std::to_string(sixty_mib) + "\r\n";
  std::string many_fields = "GET /api/commands HTTP/1.1\r\n" + host_line + token_line;
  for (int i = 0; i < 1000; ++i) many_fields += "X-F: 1\r\n";  // 8 KB: within the bound on size
  struct Attack {
    const char* what;
    std::string head;       // sent before the answer is awaited
    std::size_t then_sent;  // sent after it, as far as the host takes it
    int status;
  };
  const Attack attacks[] = {
      {"a 60 MiB body without the token", post + host_line + origin_line + "\r\n", sixty_mib, 401},
      {"a 60 MiB body from another origin", post + host_line + token_line + "Origin: http://evil.example\r\n\r\n",
       sixty_mib, 403},
      {"a 60 MiB body to another host name", post + "Host: evil.example\r\n" + token_line + origin_line + "\r\n",
       sixty_mib, 421},
      {"a 60 MiB header line", "GET /api/commands HTTP/1.1\r\n" + host_line + token_line + "X-Pad: " +
       std::string(64u << 10, 'a'), sixty_mib, 431},
      {"a thousand header fields", many_fields + "\r\n", 0, 431},
  };
  const auto peak_before = peak_memory_kib(host->process.pid());
  const std::string filler(1u << 20, 'a');
  for (const auto& attack : attacks) {
    Client client(port);
    ASSERT_TRUE(client.send(attack.head)) << attack.what;
    // The answer comes, and the connection ends, while the rest is still unsent.
    EXPECT_EQ(client.read_to_end(Clock::now() + grace), End::closed) << attack.what;
    EXPECT_TRUE(client.received.starts_with("HTTP/1.1 " + std::to_string(attack.status) + " "))
        << attack.what << ": " << client.received.substr(0, 60);
    for (std::size_t sent = 0; sent < attack.then_sent && client.send(filler); sent += filler.size()) {
    }
  }
  EXPECT_LT(peak_memory_kib(host->process.pid()) - peak_before, 16 * 1024) << "KiB more at the peak";
  EXPECT_FALSE(fs::exists(data_folder() / "kiosk_on_startup.txt"));
  EXPECT_EQ(invoke("set_kiosk_on_startup", R"({"enabled":true})").status, 200);
}

TEST_F(HostUnderAttack, ClosesSlowAndIdleConnectionsAtTheTimeOut) {
  struct Slow {
    const char* what;
    std::string sent;
  };
  const Slow cases[] = {
      {"a silent connection", ""},
      {"half a request line", "GET /api/comm"},
      {"headers without their end", "GET /api/commands HTTP/1.1\r\n" + host_line + token_line},
      {"a body that never comes", "POST /api/invoke/set_kiosk_on_startup HTTP/1.1\r\n" + host_line + token_line +
                                      origin_line + "Content-Length: 100\r\n\r\n{\"enabled\":"},
      {"an idle kept-alive connection", "GET /api/commands HTTP/1.1\r\n" + host_line + token_line + "\r\n"},
  };
  std::vector<std::unique_ptr<Client>> clients;
  for (const auto& c : cases) {
    clients.push_back(std::make_unique<Client>(port));
    ASSERT_TRUE(clients.back()->send(c.sent)) << c.what;
  }
  // Each byte comes well within any time-out between reads; the request never ends.
  Client trickler(port);
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const std::string endless = "GET /api/commands HTTP/1.1\r\n" + host_line + "X-Slow: " + std::string(4096, 'a');
    for (char c : endless) {
      if (stop || !trickler.send(std::string(1, c))) return;
      std::this_thread::sleep_for(50ms);
    }
  });

  const auto deadline = Clock::now() + host_timeout + grace;
  for (size_t i = 0; i < clients.size(); ++i) {
    EXPECT_NE(clients[i]->read_to_end(deadline), End::still_open) << cases[i].what;
  }
  EXPECT_NE(trickler.read_to_end(deadline), End::still_open) << "a byte every 50 ms";
  stop = true;
  trickle.join();
  EXPECT_TRUE(clients.back()->received.starts_with("HTTP/1.1 200 OK")) << clients.back()->received.substr(0, 60);
  EXPECT_FALSE(fs::exists(data_folder() / "kiosk_on_startup.txt"));
}

TEST_F(HostUnderAttack, IdleConnectionsNeverKeepOutAClientWithTheToken) {
  constexpr int idle_count = 600;
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < idle_count; ++i) {
    idle.push_back(std::make_unique<Client>(port));
    if (i % 2 == 1) {
      ASSERT_TRUE(idle.back()->send("GET /api/commands HTTP/1.1\r\n" + host_line));
    }
  }

  EXPECT_EQ(invoke("set_kiosk_on_startup", R"({"enabled":true})").status, 200);
  EXPECT_EQ(read(data_folder() / "kiosk_on_startup.txt"), "1");

  // One peer keeps no more than its share of connections that have not shown the token...
  std::this_thread::sleep_for(100ms);
  const auto kept = std::ranges::count_if(idle, [](const auto& c) { return !c->ended(); });
  EXPECT_LE(static_cast<size_t>(kept), quorix::headless::max_anonymous_connections_per_peer);
  // ...and none of them outlives the time-out.
  const auto deadline = Clock::now() + host_timeout + grace;
  const auto outlived =
      std::ranges::count_if(idle, [&](const auto& c) { return c->read_to_end(deadline) == End::still_open; });
  EXPECT_EQ(outlived, 0);
}

TEST_F(HostUnderAttack, DropsAnEventStreamThatIsNeverReadAndServesTheOthers) {
  const std::string events = "GET /api/events HTTP/1.1\r\n" + host_line + token_line + origin_line + "\r\n";
  Client reader(port);
  ASSERT_TRUE(reader.send(events));
  Client stuck(port, 4096);
  ASSERT_TRUE(stuck.send(events));
  bool reader_saw_the_last = false;
  std::thread reading(
      [&] { reader_saw_the_last = reader.read_until(R"("id":"after-the-drop")", Clock::now() + 60s); });

  auto install = [](const std::string& id) {
    return R"({"id":")" + id +
           R"(","url":"http://127.0.0.1:1/g.zip","filename":"g.zip","extractPath":"x","postInstallArgs":[]})";
  };
  // Every failed install sends two events that name it.
  const std::string flood = install(std::string(200, 'e'));
  const auto give_up = Clock::now() + 20s;
  bool dropped = false;
  while (!(dropped = stuck.was_reset()) && Clock::now() < give_up) invoke("download_and_extract_zip", flood);
  EXPECT_TRUE(dropped) << "the stream that is never read still holds its connection";

  EXPECT_EQ(invoke("download_and_extract_zip", install("after-the-drop")).status, 422);
  reading.join();
  EXPECT_TRUE(reader_saw_the_last) << reader.received.substr(0, 200);
}

}  // namespace
