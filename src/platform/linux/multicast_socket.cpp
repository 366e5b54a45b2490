#include "platform/multicast_socket.hpp"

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

namespace quorix::platform::udp {

namespace {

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

in_addr to_in_addr(const Address& a) {
  in_addr out{};
  std::memcpy(&out, a.data(), sizeof out);
  return out;
}

std::string system_text(int err) { return std::system_category().message(err); }

class LinuxSocket final : public MulticastSocket {
 public:
  LinuxSocket(int fd, const Group& group) : fd_(fd), group_(group) {}
  ~LinuxSocket() override { ::close(fd_); }

  bool send_to_group(std::string_view packet) override {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(group_.port);
    to.sin_addr = to_in_addr(group_.address);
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
  Group group_;
};

// The group's port, shared with the responders of this machine (which set SO_REUSEADDR),
// and the group joined on every interface that can carry it. Not SO_REUSEPORT: that would
// let the kernel share the unicast datagrams meant for a responder of the same user with us.
int share_group_port(int fd, const Group& group) {
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(group.port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) return errno;
  bool joined = false;
  for (const in_addr& local : multicast_interfaces()) {
    ip_mreq membership{to_in_addr(group.address), local};
    joined |= ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
  }
  return joined ? 0 : EADDRNOTAVAIL;
}

}  // namespace

std::expected<std::unique_ptr<MulticastSocket>, std::string> MulticastSocket::open(const Group& group, Port port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(system_text(errno));
  const unsigned char hops = group.hops;
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops);
  int err = 0;
  if (port == Port::shared_group) {
    err = share_group_port(fd, group);
  } else {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) err = errno;
  }
  if (err != 0) {
    ::close(fd);
    return std::unexpected(system_text(err));
  }
  return std::make_unique<LinuxSocket>(fd, group);
}

}  // namespace quorix::platform::udp
