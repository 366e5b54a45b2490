#pragma once
// The system half of the mDNS browser (mdns.hpp): one IPv4 UDP socket on a port of its
// own, which sends to the multicast group out of every interface that can carry it and
// receives the answers sent back to it.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::platform::mdns {

// The largest datagram read; the rest of a longer one is dropped with it.
inline constexpr std::size_t max_datagram = 9000;

struct Datagram {
  std::string bytes;
  std::array<std::uint8_t, 4> source{};
  std::uint16_t source_port = 0;
};

class Socket {
 public:
  static std::expected<std::unique_ptr<Socket>, std::string> open();
  virtual ~Socket() = default;
  // Sends to 224.0.0.251:5353 out of each IPv4 interface that is up and multicast-capable
  // (the loopback interface too when it is so marked); false when no copy went out.
  virtual bool send_to_group(std::string_view packet) = 0;
  // One datagram, or nothing after `wait`.
  virtual std::optional<Datagram> receive(std::chrono::milliseconds wait) = 0;
};

}  // namespace quorix::platform::mdns
