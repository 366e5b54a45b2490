#pragma once
// The system half of the discovery protocols (mdns.hpp, ssdp.hpp): one IPv4 UDP socket that
// sends to a multicast group out of every interface that can carry it and receives what is
// sent back. Either on a port of its own (answers come to it alone), or on the group's port
// shared with the other programs that listen there, having joined the group (it then hears
// what is sent to the group as well).
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::platform::udp {

using Address = std::array<std::uint8_t, 4>;

// The largest datagram read; the rest of a longer one is dropped with it.
inline constexpr std::size_t max_datagram = 9000;

struct Datagram {
  std::string bytes;
  Address source{};
  std::uint16_t source_port = 0;
};

struct Group {
  Address address;
  std::uint16_t port = 0;
  std::uint8_t hops = 1;  // the time-to-live of what is sent to it
};

// "192.168.1.20"
std::string dotted(const Address& address);
// The four numbers of a dotted address, each 0–255 without a leading zero; nothing otherwise.
std::optional<Address> parse_dotted(std::string_view text);

// Whether a device may send us to `named`, an address it gave for itself in a datagram from
// `from`. Never an unspecified (0/8), multicast (224/4) or reserved (240/4) address; a
// loopback one (127/8) only in a datagram that came from this machine's own loopback, so
// that nobody on the network can aim the launcher's requests at a local service.
bool allowed_device_address(const Address& named, const Address& from);

class MulticastSocket {
 public:
  enum class Port { own, shared_group };
  // The system's text when the socket cannot be opened, or, with Port::shared_group, when
  // the group's port cannot be shared or the group joined on any interface.
  static std::expected<std::unique_ptr<MulticastSocket>, std::string> open(const Group& group, Port port);
  virtual ~MulticastSocket() = default;
  // Sends to the group out of each IPv4 interface that is up and multicast-capable (the
  // loopback interface too when it is so marked); false when no copy went out.
  virtual bool send_to_group(std::string_view packet) = 0;
  // One datagram, or nothing after `wait`.
  virtual std::optional<Datagram> receive(std::chrono::milliseconds wait) = 0;
};

}  // namespace quorix::platform::udp
