/*
 * Holds the parts of the HTTP client that every system shares: the stall time-out taken from the
 * environment, the http/https address rule, failures phrased in the client's own texts, validator
 * and Content-Range checks, reason phrases, and the bandwidth pacing that a system's transfer loop
 * calls after each chunk. The failure builders take the Request so that each message names the
 * configured duration and the URL. status_failure always marks the answer as arrived. pace reads
 * the request's cancel flag, so that pointer must stay valid for the whole call.
 */
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/http.hpp"
#include "platform/http_common.hpp"

namespace quorix::platform::http {

namespace {

constexpr std::chrono::milliseconds default_stall{60'000};
// The longest single sleep in pace, so a cancel flag set during a wait is seen within about 100
// ms.
constexpr std::chrono::milliseconds pace_step{100};

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Whole seconds print as seconds, anything else as milliseconds: 60000 gives "60 s", 1500 gives
// "1500 ms".
std::string duration_text(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

}  // namespace

std::chrono::milliseconds default_stall_timeout() {
  const char* text = std::getenv("QUORIX_HTTP_STALL_TIMEOUT_MS");
  if (!text) return default_stall;
  const std::string_view value(text);
  long long ms = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
  // A value with anything but digits after the number, such as "500ms", or one that is zero or
  // negative, falls back to 60 s.
  if (ec != std::errc() || end != value.data() + value.size() || ms <= 0) return default_stall;
  return std::chrono::milliseconds(ms);
}

std::optional<Error> refuse_address(const std::string& url) {
  if (starts_with_ascii_nocase(url, "http://") || starts_with_ascii_nocase(url, "https://")) return std::nullopt;
  return Error{Failure::request, unsupported_address + url};
}

bool is_https(const std::string& url) { return starts_with_ascii_nocase(url, "https://"); }

Error status_failure(long status, const std::string& url) {
  const std::string phrase = reason_phrase(status);
  // The phrase is left out for codes reason_phrase does not know: 599 gives "Erreur HTTP 599 pour
  // <url>".
  return Error{Failure::status,
               status_error + std::to_string(status) + (phrase.empty() ? "" : " " + phrase) + " pour " + url, true,
               status};
}

Error stalled_failure(const Request& request, bool answered) {
  return Error{Failure::stalled, stalled_error + duration_text(request.stall_timeout) + ended_for + request.url,
               answered};
}

Error over_time_failure(const Request& request, bool answered) {
  return Error{Failure::over_time,
               over_time_error + duration_text(request.time_limit.value_or(std::chrono::milliseconds::zero())) +
                   ended_for + request.url,
               answered};
}

Error cancelled_failure(const Request& request, bool answered) {
  return Error{Failure::cancelled, cancelled_error + request.url, answered};
}

std::string safe_validator(std::string_view value) {
  if (value.empty() || value.size() > max_validator_bytes) return {};
  // A control byte or any byte outside ASCII is refused whether char is signed (negative, below
  // 0x20) or unsigned (above 0x7e).
  for (char c : value)
    if (c < 0x20 || c > 0x7e) return {};
  return std::string(value);
}

namespace {

std::optional<std::uint64_t> read_number(std::string_view text) {
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Leading spaces or '+' are refused, and a number too large for 64 bits fails in from_chars, so
  // each case yields nothing.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
  if (!starts_with_ascii_nocase(value, "bytes ")) return std::nullopt;
  value.remove_prefix(6);
  const auto dash = value.find('-'), slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto start = read_number(value.substr(0, dash));
  const auto end = read_number(value.substr(dash + 1, slash - dash - 1));
  if (!start || !end || *end < *start) return std::nullopt;
  ContentRange range{*start, std::nullopt};
  const auto full = value.substr(slash + 1);
  if (full == "*") return range;
  range.full_length = read_number(full);
  if (!range.full_length || *range.full_length <= *end) return std::nullopt;
  return range;
}

std::string reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

void pace(const Request& request, std::uint64_t received, std::chrono::steady_clock::time_point started) {
  // An absent or zero limit means no pacing, which also keeps the division below from dividing by
  // zero.
  if (!request.max_bytes_per_second || *request.max_bytes_per_second == 0) return;
  // The due time is when `received` bytes could have arrived at the limit: 250000 bytes at 100000
  // bytes per second is due 2500 ms after `started`; the division truncates to whole milliseconds.
  const auto due = started + std::chrono::milliseconds(received * 1000 / *request.max_bytes_per_second);
  // A cancel ends the wait early, but pace returns normally, so the caller must still check the
  // flag and end the transfer.
  while (std::chrono::steady_clock::now() < due && !(request.cancel && request.cancel->load()))
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(due - std::chrono::steady_clock::now(), pace_step));
}

}  // namespace quorix::platform::http
