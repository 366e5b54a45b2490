// winsock2.h must come before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/multicast_socket.hpp"

#include <cstring>
#include <vector>

#include "platform/win32/system_text.hpp"

namespace quorix::platform::udp {

namespace {

constexpr int max_interfaces = 64;

bool winsock_ready() {
  static const bool ready = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

std::vector<in_addr> multicast_interfaces(SOCKET s) {
  std::vector<INTERFACE_INFO> list(max_interfaces);
  DWORD bytes = 0;
  std::vector<in_addr> out;
  if (::WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, list.data(),
                 static_cast<DWORD>(list.size() * sizeof(INTERFACE_INFO)), &bytes, nullptr, nullptr) != 0)
    return out;
  const std::size_t count = bytes / sizeof(INTERFACE_INFO);
  for (std::size_t i = 0; i < count && i < list.size(); ++i) {
    const auto& info = list[i];
    if ((info.iiFlags & IFF_UP) == 0 || (info.iiFlags & IFF_MULTICAST) == 0) continue;
    if (info.iiAddress.Address.sa_family != AF_INET) continue;
    out.push_back(info.iiAddress.AddressIn.sin_addr);
  }
  return out;
}

in_addr to_in_addr(const Address& a) {
  in_addr out{};
  std::memcpy(&out, a.data(), sizeof out);
  return out;
}

class WinSocket final : public MulticastSocket {
 public:
  WinSocket(SOCKET s, const Group& group) : s_(s), group_(group) {}
  ~WinSocket() override { ::closesocket(s_); }

  bool send_to_group(std::string_view packet) override {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = ::htons(group_.port);
    to.sin_addr = to_in_addr(group_.address);
    bool sent = false;
    for (const in_addr& local : multicast_interfaces(s_)) {
      if (::setsockopt(s_, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&local), sizeof local) != 0)
        continue;
      sent |= ::sendto(s_, packet.data(), static_cast<int>(packet.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to) == static_cast<int>(packet.size());
    }
    return sent;
  }

  std::optional<Datagram> receive(std::chrono::milliseconds wait) override {
    WSAPOLLFD p{};
    p.fd = s_;
    p.events = POLLRDNORM;
    if (::WSAPoll(&p, 1, static_cast<INT>(wait.count())) <= 0) return std::nullopt;
    Datagram d;
    d.bytes.resize(max_datagram);
    sockaddr_in from{};
    int from_size = sizeof from;
    const int n = ::recvfrom(s_, d.bytes.data(), static_cast<int>(d.bytes.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &from_size);
    // A datagram longer than the buffer fails with WSAEMSGSIZE and is dropped whole.
    if (n < 0 || from.sin_family != AF_INET) return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(n));
    std::memcpy(d.source.data(), &from.sin_addr, 4);
    d.source_port = ::ntohs(from.sin_port);
    return d;
  }

 private:
  SOCKET s_;
  Group group_;
};

// The group's port shared with the system's own responder: SO_REUSEADDR and never
// SO_EXCLUSIVEADDRUSE, so the responder keeps its socket and still receives every query
// sent to the group. When the port is held exclusively, bind fails and the caller asks
// from a port of its own.
int share_group_port(SOCKET s, const Group& group) {
  const BOOL on = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = ::htons(group.port);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) return ::WSAGetLastError();
  bool joined = false;
  for (const in_addr& local : multicast_interfaces(s)) {
    ip_mreq membership{};
    membership.imr_multiaddr = to_in_addr(group.address);
    membership.imr_interface = local;
    joined |= ::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&membership),
                           sizeof membership) == 0;
  }
  return joined ? 0 : WSAEADDRNOTAVAIL;
}

}  // namespace

std::expected<std::unique_ptr<MulticastSocket>, std::string> MulticastSocket::open(const Group& group, Port port) {
  if (!winsock_ready()) return std::unexpected(win32::error_text(static_cast<DWORD>(::WSAGetLastError())));
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return std::unexpected(win32::error_text(static_cast<DWORD>(::WSAGetLastError())));
  const DWORD hops = group.hops;
  ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&hops), sizeof hops);
  int err = 0;
  if (port == Port::shared_group) {
    err = share_group_port(s, group);
  } else {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) err = ::WSAGetLastError();
  }
  if (err != 0) {
    ::closesocket(s);
    return std::unexpected(win32::error_text(static_cast<DWORD>(err)));
  }
  return std::make_unique<WinSocket>(s, group);
}

}  // namespace quorix::platform::udp
