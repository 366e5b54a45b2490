#pragma once
// Canon's pages the launcher may open: the page where the activation tool is downloaded,
// and the Canon domains any opened address must belong to. Both are settings (README).
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::camera {

// QUORIX_CANON_DOWNLOAD_URL, else Canon's developer community.
std::string ccapi_download_url();

// QUORIX_CANON_DOMAINS (comma-separated, Canon's global domain first), else canon.com and
// canon-europe.com. Entries are lower-cased; empty ones are dropped.
std::vector<std::string> canon_domains();

// Accepts an http or https address whose host is one of the domains or a subdomain of one.
// Refused: a user name or password before the host (which browsers read as credentials, not
// as the host), a host spelt with anything but ASCII letters, digits, "-" and "." (percent
// escapes, IP literals, look-alike characters), white space or control characters anywhere.
// A backslash ends the host, as browsers read it.
std::expected<void, std::string> check_canon_url(std::string_view url, const std::vector<std::string>& domains);

}  // namespace quorix::camera
