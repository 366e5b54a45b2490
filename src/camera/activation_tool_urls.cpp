/*
 * Supplies Canon's download page and the allowed domain list from environment settings with
 * built-in defaults, and checks an address by hand before it is opened. The check runs in order:
 * scheme, control characters, authority cut at the first "/", "?", "#" or backslash, optional
 * port, host spelling, then domain match. Every refusal after the scheme shares one text naming
 * the first domain.
 */
#include "camera/activation_tool_urls.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "camera/activation_tool_messages.hpp"
#include "core/env.hpp"

namespace quorix::camera {

namespace {

constexpr const char* default_download_url = "https://developercommunity.usa.canon.com/";
constexpr const char* default_domains[] = {"canon.com", "canon-europe.com"};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return out;
}

bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && text::iequals_ascii(s.substr(0, prefix.size()), prefix);
}

// Accepts lowercase letters only, so it must run on an already lowered host.
bool is_host_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool within(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

std::string ccapi_download_url() {
  auto setting = env::get("QUORIX_CANON_DOWNLOAD_URL");
  // The trimmed value is returned, not the raw setting.
  if (setting && !text::trim(*setting).empty()) return std::string(text::trim(*setting));
  return default_download_url;
}

std::vector<std::string> canon_domains() {
  std::vector<std::string> domains;
  if (auto setting = env::get("QUORIX_CANON_DOMAINS")) {
    std::string_view rest = *setting;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const auto entry = text::trim(rest.substr(0, comma));
      if (!entry.empty()) domains.push_back(ascii_lower(entry));
      // Example: " Canon.com, ,canon-europe.com" gives "canon.com" and "canon-europe.com"; a
      // trailing comma leaves an empty rest and ends the loop.
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
  }
  // When the variable is unset or every entry is empty, the defaults apply.
  if (domains.empty()) domains.assign(std::begin(default_domains), std::end(default_domains));
  return domains;
}

std::expected<void, std::string> check_canon_url(std::string_view url, const std::vector<std::string>& domains) {
  std::string_view rest;
  if (starts_with_ignoring_case(url, "https://"))
    rest = url.substr(8);
  else if (starts_with_ignoring_case(url, "http://"))
    rest = url.substr(7);
  else
    return std::unexpected(messages::url_scheme_refused);

  const std::string refused =
      std::string(messages::canon_only) + (domains.empty() ? "" : domains.front()) + messages::canon_only_end;
  // The whole address is scanned, not just the host, so a space, a control character or DEL
  // anywhere is refused.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; }))
    return std::unexpected(refused);
  // With no delimiter, find returns npos and the whole rest is the authority.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  // Any "@" in the authority is refused outright.
  if (authority.find('@') != std::string_view::npos) return std::unexpected(refused);
  if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    const auto port = authority.substr(colon + 1);
    // The port may have at most five characters, all digits, and is then cut off, e.g.
    // "canon.com:8443" leaves "canon.com".
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::unexpected(refused);
    authority = authority.substr(0, colon);
  }
  std::string host = ascii_lower(authority);
  // "canon.com." is the same name as "canon.com" in the DNS.
  if (host.ends_with('.')) host.pop_back();
  // Refuses, e.g., ".canon.com", "a..canon.com" and "[::1]".
  if (host.empty() || host.front() == '.' || host.find("..") != std::string::npos ||
      !std::all_of(host.begin(), host.end(), is_host_char))
    return std::unexpected(refused);
  // An empty domain list refuses every address.
  if (std::none_of(domains.begin(), domains.end(), [&](const std::string& d) { return within(host, d); }))
    return std::unexpected(refused);
  return {};
}

}  // namespace quorix::camera
