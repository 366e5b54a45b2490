#pragma once
// Finding services on the local network by multicast DNS (RFC 6762, 6763), with no
// daemon: the browser is our own, over one UDP socket.
//
// A browser asks for the instances of its service types: its questions go to
// 224.0.0.251:5353 out of every IPv4 interface that is up and can multicast. It asks as a
// multicast querier from port 5353 itself, shared with the system's responder, so answers
// come whole to the group (a responder cuts its answers to a querier on another port to
// 512 bytes and drops what does not fit: of 11 services on one host, only the first few).
// Where the port cannot be shared it asks as a one-shot querier (RFC 6762 §5.1) from a
// port of its own. It asks again after 1 s and 3 s, then every 4 s, and asks for each SRV,
// TXT and address record that the answers left out, one question a packet, at most 3 times
// each. Its promises:
// - Answers are taken only from port 5353; a one-shot querier takes only responses that
//   carry the id of one of its queries. Every packet is decoded by dns_message.hpp and a
//   broken one is dropped whole.
// - An address record naming an unspecified, multicast or reserved address is ignored, and
//   one naming a loopback address unless it came from this machine's loopback.
// - A service counts as resolved when its SRV record and an IPv4 address of its host are
//   known, and its TXT record too, or a second has passed without one.
// - take() returns each resolved service once, in the order they were resolved.
// - At most `max_services` instances are followed. When they are all taken, a new one takes
//   the place of the oldest that still has no address after 1.5 s; with none such, it is
//   ignored.
// - The browser's thread ends when the browser goes, within about 100 ms.
// IPv6 answers are not used: a camera's URL is built from its IPv4 address.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace quorix::platform::mdns {

inline constexpr std::size_t max_services = 64;

struct Service {
  std::string name;  // the full instance name, e.g. "Canon EOS R6._http._tcp.local"
  std::string type;  // the browsed type it answered, e.g. "_http._tcp.local"
  std::string host;  // the SRV target
  std::uint16_t port = 0;
  std::vector<std::string> txt;        // the TXT strings as sent, "key=value" or "key"
  std::vector<std::string> addresses;  // dotted IPv4 addresses, in the order they arrived
};

class Browser {
 public:
  // Starts browsing the types ("_http._tcp.local."); the system's text when no socket could
  // be opened or no type is a valid name.
  static std::expected<std::unique_ptr<Browser>, std::string> start(const std::vector<std::string>& types);
  virtual ~Browser() = default;
  // The services resolved since the last call.
  virtual std::vector<Service> take() = 0;
};

}  // namespace quorix::platform::mdns
