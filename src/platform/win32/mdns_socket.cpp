// winsock2.h must come before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/mdns_socket.hpp"

#include <cstring>
#include <vector>

#include "platform/win32/system_text.hpp"

namespace quorix::platform::mdns {

namespace {

constexpr const char* group_address = "224.0.0.251";
constexpr std::uint16_t group_port = 5353;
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

class WinSocket final : public Socket {
 public:
  explicit WinSocket(SOCKET s) : s_(s) {}
  ~WinSocket() override { ::closesocket(s_); }

  bool send_to_group(std::string_view packet) override {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = ::htons(group_port);
    ::inet_pton(AF_INET, group_address, &to.sin_addr);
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
};

}  // namespace

std::expected<std::unique_ptr<Socket>, std::string> Socket::open() {
  if (!winsock_ready()) return std::unexpected(win32::error_text(static_cast<DWORD>(::WSAGetLastError())));
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return std::unexpected(win32::error_text(static_cast<DWORD>(::WSAGetLastError())));
  // Link-local traffic goes out with TTL 255 (RFC 6762 §11).
  const DWORD hops = 255;
  ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&hops), sizeof hops);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (::bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    const int err = ::WSAGetLastError();
    ::closesocket(s);
    return std::unexpected(win32::error_text(static_cast<DWORD>(err)));
  }
  return std::make_unique<WinSocket>(s);
}

}  // namespace quorix::platform::mdns
