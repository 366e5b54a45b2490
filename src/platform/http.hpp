#pragma once
// The one HTTP client of the launcher: games, software, updates, and every download to come.
//
// get() sends one GET and hands the body to the sink chunk by chunk as it arrives, so a
// download is never held in memory. Its promises:
// - Addresses: http and https only. Redirects are followed up to `max_redirects`, only to
//   http or https, and never from https down to http.
// - Status: only a 2xx answer delivers a body; any other status ends the call before the
//   body is read, with "Erreur HTTP <code> <reason phrase> pour <url>".
// - Time-outs: `connect_timeout` bounds name resolution, connection and TLS handshake;
//   the call ends with the stalled text when no byte (head or body) arrives for
//   `stall_timeout`, counted from the start of the request, and, when `time_limit` is
//   set, when the whole call lasts longer than that.
// - Cancellation: when `cancel` is set the call ends within about a second.
// - Progress: after each chunk the sink accepted, with the total so far and the length the
//   server announced, if any.
// - Resuming: with `resume_from` the request asks for the rest of the file from that byte
//   (Range), and with `if_range` only if the file still has that validator (If-Range). A
//   server may still answer 200 with the whole file: the caller looks at Head::range_start.
// - Bandwidth: with `max_bytes_per_second` the body is received no faster than that.
// Every failure says whether the head of the answer had arrived: before it, nothing of the
// body reached the sink; after it, the sink may have received part of the body.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::platform::http {

// The client's own failure texts, the same on every system.
inline constexpr const char* status_error = "Erreur HTTP ";                    // + code and phrase + " pour " + url
inline constexpr const char* stalled_error = "Aucune donnée reçue pendant ";   // + duration + ended_for + url
inline constexpr const char* over_time_error = "Temps imparti écoulé après ";  // + duration + ended_for + url
inline constexpr const char* ended_for = " : transfert abandonné pour ";
inline constexpr const char* cancelled_error = "Transfert annulé pour ";                                        // + url
inline constexpr const char* unsupported_address = "Adresse non prise en charge (http ou https seulement) : ";  // + url
inline constexpr const char* no_client = "impossible de créer le client HTTP";

// 60 s, or the milliseconds in QUORIX_HTTP_STALL_TIMEOUT_MS (tests shorten it).
std::chrono::milliseconds default_stall_timeout();

struct Head {
  long status = 0;
  std::optional<std::uint64_t> length;  // the exact length the server announced
  // The final answer's Content-Disposition, trimmed; empty when absent or longer than
  // max_disposition_bytes.
  std::string content_disposition;
  // The final answer's validators, empty when absent or unsafe to send back (see safe_validator).
  std::string etag;
  std::string last_modified;
  // For a 206 answer: where its part starts in the whole file, and the whole file's size
  // when the server gave it (Content-Range).
  std::optional<std::uint64_t> range_start;
  std::optional<std::uint64_t> full_length;
};
inline constexpr std::size_t max_disposition_bytes = 1024;
inline constexpr std::size_t max_validator_bytes = 256;

struct Request {
  explicit Request(std::string address) : url(std::move(address)) {}
  std::string url;
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds stall_timeout = default_stall_timeout();
  std::optional<std::chrono::milliseconds> time_limit;
  int max_redirects = 10;
  // Owned by the caller; must outlive the call.
  const std::atomic<bool>* cancel = nullptr;
  // Sends DELETE rather than GET (a device's way to reset a resource); the answer is read
  // as a GET's is.
  bool delete_method = false;
  std::optional<std::uint64_t> resume_from;
  std::string if_range;  // an ETag or a Last-Modified date; sent only when it is a safe header value
  std::optional<std::uint64_t> max_bytes_per_second;
  // When not empty, the request is a POST of this JSON text (Content-Type: application/json),
  // sent with no cookie and no Origin, and a redirect answer is not followed.
  std::string json_body;
  // Called once with the head of a 2xx answer, before any of its body reaches the sink;
  // an error text ends the transfer as a refusal of the sink would.
  std::function<std::optional<std::string>(const Head&)> on_head;
};

enum class Failure {
  request,    // no usable answer: address, connection, TLS, redirects
  status,     // an answer outside 2xx
  body,       // the connection broke during the body
  stalled,    // nothing arrived for the stall time-out
  over_time,  // the call lasted longer than its time limit
  cancelled,  // the cancel flag was set
  sink,       // the sink refused a chunk; the message is its text
};

struct Error {
  Failure failure;
  std::string message;
  bool answered = false;  // the head of the answer had arrived
  long status = 0;        // the answer's status code, for Failure::status
};

// Returns an error text to end the transfer with it.
using Sink = std::function<std::optional<std::string>(std::string_view chunk)>;
using Progress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

std::expected<Head, Error> get(const Request& request, const Sink& sink, const Progress& progress = {});

// The validator if it can go back to a server as a header value: printable ASCII, at most
// max_validator_bytes, not empty; otherwise empty.
std::string safe_validator(std::string_view value);

struct ContentRange {
  std::uint64_t start = 0;
  std::optional<std::uint64_t> full_length;  // absent for "*"
};
// Reads "bytes START-END/FULL" (FULL may be "*"); nullopt for anything else or END < START.
std::optional<ContentRange> parse_content_range(std::string_view value);

// The standard reason phrase of an HTTP status code, empty when it has none.
std::string reason_phrase(long status);

}  // namespace quorix::platform::http
