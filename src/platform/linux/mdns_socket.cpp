#include "platform/mdns_socket.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace quorix::platform::mdns {

namespace {

constexpr const char* group_address = "224.0.0.251";
constexpr std::uint16_t group_port = 5353;

std::vector<in_addr> multicast_interfaces() {
  std::vector<in_addr> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_MULTICAST) == 0) continue;
    in_addr address{};
    std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, sizeof address);
    out.push_back(address);
  }
  ::freeifaddrs(list);
  return out;
}

class LinuxSocket final : public Socket {
 public:
  explicit LinuxSocket(int fd) : fd_(fd) {}
  ~LinuxSocket() override { ::close(fd_); }

  bool send_to_group(std::string_view packet) override {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(group_port);
    ::inet_pton(AF_INET, group_address, &to.sin_addr);
    bool sent = false;
    for (const in_addr& local : multicast_interfaces()) {
      if (::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local) != 0) continue;
      sent |= ::sendto(fd_, packet.data(), packet.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to) == static_cast<ssize_t>(packet.size());
    }
    return sent;
  }

  std::optional<Datagram> receive(std::chrono::milliseconds wait) override {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return std::nullopt;
    Datagram d;
    d.bytes.resize(max_datagram);
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    const ssize_t n = ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &from_size);
    if (n < 0 || static_cast<std::size_t>(n) > max_datagram || from.sin_family != AF_INET) return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(n));
    std::memcpy(d.source.data(), &from.sin_addr, 4);
    d.source_port = ntohs(from.sin_port);
    return d;
  }

 private:
  int fd_;
};

}  // namespace

std::expected<std::unique_ptr<Socket>, std::string> Socket::open() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::system_category().message(errno));
  // Link-local traffic goes out with TTL 255 (RFC 6762 §11).
  const unsigned char hops = 255;
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(std::system_category().message(err));
  }
  return std::make_unique<LinuxSocket>(fd);
}

}  // namespace quorix::platform::mdns
