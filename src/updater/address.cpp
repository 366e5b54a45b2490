/*
 * Decides whether the updater may fetch from a URL. Any https address passes. A plain http address
 * passes only when its host is localhost, [::1] or a dotted 127 address, with at most a numeric
 * port. Scheme and localhost are matched without regard to ASCII case.
 */
#include "updater/address.hpp"

#include <algorithm>
#include <charconv>

#include "base/text.hpp"

namespace quorix::updater {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_loopback_ipv4(std::string_view host) {
  int parts = 0;
  for (;;) {
    const auto dot = host.find('.');
    const auto part = host.substr(0, dot);
    unsigned value = 256;
    // The three-digit cap keeps from_chars within unsigned range, and all_digits guarantees it
    // parses the whole part.
    if (!all_digits(part) || part.size() > 3) return false;
    std::from_chars(part.data(), part.data() + part.size(), value);
    if (value > 255 || (parts == 0 && value != 127)) return false;
    ++parts;
    if (dot == std::string_view::npos) return parts == 4;
    host.remove_prefix(dot + 1);
  }
}

}  // namespace

bool is_allowed_address(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  const auto scheme = url.substr(0, scheme_end);
  if (text::iequals_ascii(scheme, "https")) return true;
  if (!text::iequals_ascii(scheme, "http")) return false;

  auto authority = url.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  std::string_view host = authority, port;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    // The brackets stay in the host so it can be compared with "[::1]".
    host = authority.substr(0, close + 1);
    port = authority.substr(close + 1);
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon);
  }
  if (!port.empty() && !(port.front() == ':' && all_digits(port.substr(1)))) return false;
  return text::iequals_ascii(host, "localhost") || host == "[::1]" || is_loopback_ipv4(host);
}

}  // namespace quorix::updater
