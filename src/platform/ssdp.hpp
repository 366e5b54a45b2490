#pragma once
// Finding devices on the local network by SSDP (the search of UPnP): an M-SEARCH for one
// search target goes to 239.255.255.250:1900 out of every IPv4 interface that can
// multicast, from a port of its own, and the devices that offer the target answer it
// directly with where their description lies (LOCATION). It searches again every 2 s.
// Its promises:
// - An answer counts only when it is a "200" HTTP response for exactly the target searched
//   for, with a LOCATION of at most `max_location_bytes` of printable ASCII.
// - take() returns each answer (by its sender and location) once, in the order they came;
//   at most `max_responses` in all, further ones are ignored.
// - The search's thread ends when the search goes, within about 100 ms.
// What a location names is the caller's to check: nothing here fetches it.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/multicast_socket.hpp"

namespace quorix::platform::ssdp {

inline constexpr std::size_t max_responses = 32;
inline constexpr std::size_t max_location_bytes = 512;

struct Response {
  udp::Address source{};  // who answered
  std::string location;
  std::string usn;  // the unique service name, empty when absent
};

// The M-SEARCH request for `target`, asking for answers within `wait_seconds`.
std::string search_request(std::string_view target, int wait_seconds);
// The answer in a datagram from `source`, as the promises above take it; nothing otherwise.
std::optional<Response> parse_response(std::string_view datagram, std::string_view target, const udp::Address& source);

class Search {
 public:
  // Starts searching for `target`; the system's text when no socket could be opened.
  static std::expected<std::unique_ptr<Search>, std::string> start(std::string target);
  virtual ~Search() = default;
  // The answers received since the last call.
  virtual std::vector<Response> take() = 0;
};

}  // namespace quorix::platform::ssdp
