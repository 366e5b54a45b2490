/*
 * Serves HTTP/1.1 on the loopback address. run() accepts each connection, registers it with
 * admission_, and hands it to a detached thread that wraps the socket in a Connection and runs
 * serve(). serve() loops over the requests on one connection: it collects bytes up to the blank
 * line within the header time-out, parses the head, asks the gate and then admission_, and only
 * after both reads a Content-Length body. It then calls the handler and writes the serialized
 * response. Bytes received past one request stay in the pending buffer and begin the next request.
 * Refusals go through refuse(), which writes a closing response and lingers so the client can read
 * it.
 */
#include "shell/headless/http.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <expected>
#include <thread>

#include "base/text.hpp"
#include "core/env.hpp"

namespace quorix::headless {

namespace {

// These are the fallbacks client_timeouts() uses when QUORIX_HEADLESS_TIMEOUT_MS is unset or is
// not a positive whole number.
constexpr auto default_header_timeout = std::chrono::seconds(10);
constexpr auto default_body_timeout = std::chrono::seconds(30);
constexpr auto default_idle_timeout = std::chrono::seconds(30);
constexpr auto default_write_timeout = std::chrono::seconds(10);
// linger() stops dropping incoming bytes at whichever bound comes first: one second, or 1 MiB
// read.
constexpr auto linger_time = std::chrono::seconds(1);
constexpr std::size_t max_linger_bytes = 1024 * 1024;
// This sizes the stack buffer that read_some() fills per call, so a larger max is read over
// several calls.
constexpr std::size_t read_chunk_bytes = 16 * 1024;

// Each char goes through unsigned char, so bytes above 127 never reach tolower as negative values.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The fixed headers come first, then the response's own headers in their stored order. A blank
// line separates them from the body. keep_alive only picks the Connection value; closing the
// socket is left to the caller.
std::string serialize(const Response& r, bool keep_alive) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + status_text(r.status) + "\r\n";
  out += "Content-Type: " + r.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
  out += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  for (const auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
  out += "\r\n";
  out += r.body;
  return out;
}

// Every refusal this file builds itself is a text/plain response with no extra headers.
Response plain(int status, std::string text) { return {status, "text/plain", {}, std::move(text)}; }

// The request line and header fields, up to the blank line.
std::expected<Request, Response> parse_head(std::string_view head) {
  const auto lines = text::split_lines(head);
  if (lines.empty()) return std::unexpected(plain(400, "malformed request"));
  // The first line is the request line, so only the rest count as fields. For example, 102 lines
  // give 101 fields, which is over max_header_lines and yields a 431.
  if (lines.size() - 1 > max_header_lines) return std::unexpected(plain(431, "too many header fields"));
  Request req;
  const auto line = lines[0];
  // The method ends at the first space and the version starts after the last space, so a target
  // with spaces stays whole: "GET /a b HTTP/1.1" gives the target "/a b". A line with a single
  // space has sp1 equal to sp2 and is rejected.
  const auto sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return std::unexpected(plain(400, "malformed request"));
  req.method = std::string(line.substr(0, sp1));
  req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  const auto version = line.substr(sp2 + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::unexpected(plain(400, "malformed request"));
  // An HTTP/1.0 request gets a connection: close entry, which makes serve() end after the
  // response. A Connection header line later in the head overwrites that entry.
  if (version == "HTTP/1.0") req.headers["connection"] = "close";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].find(':');
    // Lines without a colon are skipped rather than refused. A repeated name keeps its last value,
    // because the map entry is overwritten.
    if (colon == std::string_view::npos) continue;
    req.headers[lower(std::string(lines[i].substr(0, colon)))] = std::string(text::trim(lines[i].substr(colon + 1)));
  }
  // Only the path is decoded here. The query stays raw because query_param decodes each name and
  // value separately, so an encoded & or = inside a value does not split it.
  const auto qpos = req.target.find('?');
  req.path = percent_decode(std::string_view(req.target).substr(0, qpos));
  if (qpos != std::string::npos) req.query = req.target.substr(qpos + 1);
  return req;
}

std::expected<std::size_t, Response> body_length(const Request& req) {
  // Any Transfer-Encoding header is refused whatever its value, which leaves Content-Length as the
  // only body framing. A request with neither header has an empty body.
  if (req.header("transfer-encoding")) return std::unexpected(plain(501, "chunked bodies are not accepted"));
  const auto field = req.header("content-length");
  if (!field) return 0;
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(field->data(), field->data() + field->size(), length);
  // from_chars must consume the whole field. "12abc" or a leading sign gives a 400, and a number
  // too large for size_t fails as out of range instead of wrapping.
  if (ec != std::errc() || end != field->data() + field->size()) return std::unexpected(plain(400, "bad Content-Length"));
  if (length > max_body_bytes) return std::unexpected(plain(413, "body too large"));
  return length;
}

void refuse(Connection& conn, const Response& refusal) {
  // The refusal is sent with Connection: close, and linger runs only when the write completed. The
  // caller then returns, and the socket closes with the Connection.
  if (conn.write(serialize(refusal, false))) conn.linger();
}

// One positive millisecond value replaces all four time-outs. For example, "500" gives 500 ms
// each, while "0", "-5" or "5s" keep the defaults.
Timeouts client_timeouts() {
  const Timeouts defaults{default_header_timeout, default_body_timeout, default_idle_timeout, default_write_timeout};
  const auto text = env::get("QUORIX_HEADLESS_TIMEOUT_MS");
  if (!text) return defaults;
  long long ms = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), ms);
  if (ec != std::errc() || end != text->data() + text->size() || ms <= 0) return defaults;
  const Clock::duration each = std::chrono::milliseconds(ms);
  return {each, each, each, each};
}

}  // namespace

// Codes missing from this list get the generic phrase "Status".
std::string status_text(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// A '%' followed by two hex digits becomes one byte, so "%2F" becomes '/'. A '%' without two hex
// digits after it is copied as it is, and '+' stays '+'.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The lookup is exact, so the name must be given in lower case, as parse_head stored it.
std::optional<std::string> Request::header(const std::string& name) const {
  auto it = headers.find(name);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

// Walks the '&'-separated pairs, decoding each name before comparing, and returns the first match.
// A name without '=' gives an empty string: in "a&b=2", a gives "" and b gives "2".
std::optional<std::string> Request::query_param(const std::string& name) const {
  std::string_view q = query;
  while (!q.empty()) {
    auto amp = q.find('&');
    auto part = q.substr(0, amp);
    auto eq = part.find('=');
    if (percent_decode(part.substr(0, eq)) == name)
      return eq == std::string_view::npos ? "" : percent_decode(part.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    q.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// Splits the Cookie header at ';', trims each pair and compares the name exactly. It returns the
// first match's value undecoded; pairs without '=' never match.
std::optional<std::string> Request::cookie(const std::string& name) const {
  auto all = header("cookie");
  if (!all) return std::nullopt;
  std::string_view c = *all;
  while (!c.empty()) {
    auto semi = c.find(';');
    auto part = text::trim(c.substr(0, semi));
    auto eq = part.find('=');
    if (eq != std::string_view::npos && part.substr(0, eq) == name) return std::string(part.substr(eq + 1));
    if (semi == std::string_view::npos) break;
    c.remove_prefix(semi + 1);
  }
  return std::nullopt;
}

Connection::Connection(asio::ip::tcp::socket socket, Clock::duration write_timeout)
    : socket_(std::move(socket)), write_timeout_(write_timeout) {
  asio::error_code ec;
  // In non-blocking mode read_some and write_some report would_block instead of waiting, so every
  // wait goes through wait_for and its deadline.
  socket_.non_blocking(true, ec);
}

// Closed explicitly: asio's destructor would undo a reset asked for by reset_on_close().
Connection::~Connection() {
  asio::error_code ec;
  socket_.close(ec);
}

bool Connection::wait_for(short events, Clock::time_point deadline) {
  while (true) {
    // The remaining time is recomputed on every pass and rounded up, so a sub-millisecond
    // remainder still polls for 1 ms. After EINTR or a poll time-out, the next pass finds what is
    // left or returns false.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{socket_.native_handle(), events, 0};
    // poll takes an int millisecond count, hence the clamp.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    // Readiness includes errors and hang-ups: the next read or write reports them.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool Connection::read_some(std::string& into, std::size_t max, Clock::time_point deadline) {
  char chunk[read_chunk_bytes];
  while (true) {
    asio::error_code ec;
    // Asking for the smaller of max and the chunk size means one call never appends more than max
    // bytes.
    const auto n = socket_.read_some(asio::buffer(chunk, std::min(max, sizeof chunk)), ec);
    if (!ec) {
      into.append(chunk, n);
      // The result is true only when at least one byte was appended.
      return n > 0;
    }
    // Only would_block and try_again mean "nothing yet". End of stream and every other error end
    // the read with false.
    if (ec != asio::error::would_block && ec != asio::error::try_again) return false;
    if (!wait_for(POLLIN, deadline)) return false;
  }
}

bool Connection::write(std::string_view bytes) {
  // One deadline covers the whole buffer, so a client that takes bytes in small slow pieces still
  // fails once write_timeout_ has passed in total.
  const auto deadline = Clock::now() + write_timeout_;
  while (!bytes.empty()) {
    asio::error_code ec;
    const auto n = socket_.write_some(asio::buffer(bytes.data(), bytes.size()), ec);
    if (!ec) {
      bytes.remove_prefix(n);
      continue;
    }
    if (ec != asio::error::would_block && ec != asio::error::try_again) return false;
    if (!wait_for(POLLOUT, deadline)) return false;
  }
  return true;
}

void Connection::limit_send_buffer(int bytes) {
  asio::error_code ec;
  socket_.set_option(asio::socket_base::send_buffer_size(bytes), ec);
}

void Connection::reset_on_close() {
  asio::error_code ec;
  socket_.set_option(asio::socket_base::linger(true, 0), ec);
}

void Connection::linger() {
  asio::error_code ec;
  // shutdown_send ends only our direction, so reads keep working while the drain runs.
  socket_.shutdown(asio::socket_base::shutdown_send, ec);
  const auto deadline = Clock::now() + linger_time;
  std::string dropped;
  // total grows by what each pass appended, and the max passed to read_some shrinks by the same
  // amount, so the drain never reads past max_linger_bytes.
  for (std::size_t total = 0; total < max_linger_bytes; total += dropped.size()) {
    dropped.clear();
    if (!read_some(dropped, max_linger_bytes - total, deadline)) return;
  }
}

// port_ is read back from the bound acceptor, so a requested port 0 reports the port the system
// chose. Members initialize in declaration order, which puts io_ before the acceptor_ that needs
// it. The time-outs are read once, here.
Server::Server(unsigned short port, Gate gate, Handler handler)
    : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port)),
      port_(acceptor_.local_endpoint().port()),
      gate_(std::move(gate)),
      handler_(std::move(handler)),
      timeouts_(client_timeouts()) {}

void Server::run() {
  while (true) {
    asio::error_code ec;
    asio::ip::tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    // A failed accept or peer lookup just drops that socket and waits for the next one.
    if (ec) continue;
    const auto peer = socket.remote_endpoint(ec);
    if (ec) continue;
    // enter runs on the accepting thread, and leave runs once for each id: at the end of the
    // connection thread, or in the catch when std::thread could not start one.
    const auto id = admission_.enter(peer.address().to_string(), socket.native_handle());
    try {
      // The thread owns the socket by move and uses this, so the Server must outlive every
      // connection thread.
      std::thread([this, id, s = std::move(socket)]() mutable {
        Connection conn(std::move(s), timeouts_.write);
        serve(conn, id);
        admission_.leave(id);
      }).detach();
    } catch (const std::system_error&) {
      admission_.leave(id);
    }
  }
}

void Server::serve(Connection& conn, Admission::Id id) {
  std::string pending;  // received and not used yet
  // The first request's header time-out starts when serve() starts.
  auto headers_due = Clock::now() + timeouts_.headers;
  for (bool first = true;; first = false) {
    if (!first) {
      // Between requests the client has the idle time-out to send anything. Leftover pipelined
      // bytes skip that wait, and the header clock restarts once a byte is in.
      if (pending.empty() && !conn.read_some(pending, max_header_bytes, Clock::now() + timeouts_.idle)) return;
      headers_due = Clock::now() + timeouts_.headers;
    }
    auto end = pending.find("\r\n\r\n");
    // Each read asks only for the room left below max_header_bytes.
    while (end == std::string::npos && pending.size() < max_header_bytes) {
      if (!conn.read_some(pending, max_header_bytes - pending.size(), headers_due)) return;
      end = pending.find("\r\n\r\n");
    }
    // end + 4 includes the blank line itself. A head found in bytes already pending is still
    // refused if it ends past the cap: end 16381 gives 16385, which is over 16384.
    if (end == std::string::npos || end + 4 > max_header_bytes) return refuse(conn, plain(431, "header too large"));
    auto request = parse_head(std::string_view(pending).substr(0, end));
    // The head is erased before the checks, so pending holds only the body and any later bytes.
    pending.erase(0, end + 4);
    if (!request) return refuse(conn, request.error());
    // The gate runs before admission_.authenticate(id), and both run before body_length, so no
    // body byte is read for a refused request.
    if (auto refusal = gate_(*request)) return refuse(conn, *refusal);
    if (!admission_.authenticate(id)) return refuse(conn, plain(503, "too many connections"));

    const auto length = body_length(*request);
    if (!length) return refuse(conn, length.error());
    // The body has a single deadline from the end of the head, however many reads it takes.
    const auto body_due = Clock::now() + timeouts_.body;
    while (pending.size() < *length) {
      // Each read asks only for the missing part of the body.
      if (!conn.read_some(pending, *length - pending.size(), body_due)) return;
    }
    // Bytes past the body stay in pending and start the next request.
    request->body.assign(pending, 0, *length);
    pending.erase(0, *length);

    // Only "close", in any case, ends the connection. Any other value, or no Connection header at
    // all, keeps it alive.
    const bool keep_alive = lower(request->header("connection").value_or("")) != "close";
    auto response = handler_(*request, conn);
    // An empty optional means the handler took over the connection, so serve returns and the
    // connection ends.
    if (!response) return;
    // A failed write or a closing request ends the loop, and the thread's Connection is destroyed,
    // closing the socket.
    if (!conn.write(serialize(*response, keep_alive)) || !keep_alive) return;
  }
}

}  // namespace quorix::headless
