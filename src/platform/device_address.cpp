/*
 * Converts IPv4 addresses to and from dotted text and decides whether an address named in a
 * device's answer is acceptable, given the address it came from.
 */
#include "platform/multicast_socket.hpp"

namespace quorix::platform::udp {

std::string dotted(const Address& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

std::optional<Address> parse_dotted(std::string_view text) {
  Address out{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    const std::size_t start = at;
    unsigned value = 0;
    while (at < text.size() && at - start < 3 && text[at] >= '0' && text[at] <= '9')
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
    // Refuses an empty part, a value above 255 and a leading zero: "010" fails, "0" passes. A part
    // stops after three digits, so "1.2.3.4567" fails at the end check below.
    if (at == start || value > 255 || (text[start] == '0' && at - start > 1)) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(value);
  }
  if (at != text.size()) return std::nullopt;
  return out;
}

bool allowed_device_address(const Address& named, const Address& from) {
  // Refuses 0.x.x.x and anything from 224 up, and accepts loopback only from a loopback sender.
  if (named[0] == 0 || named[0] >= 224) return false;
  if (named[0] == 127) return from[0] == 127;
  return true;
}

}  // namespace quorix::platform::udp
