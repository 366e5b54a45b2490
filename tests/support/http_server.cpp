/*
 * Runs an HTTP server on a loopback port chosen by the system. A background thread accepts clients
 * and serves each to completion before accepting the next. serve() reads the head and any body,
 * then records the body and looks up the scripted Route under the mutex. It then either answers
 * plainly, with optional filler, truncation and silence, or hands routes that have an ETag to
 * serve_range(), which logs which part of the body it sent. Tests read those records through
 * sent(), answers() and received().
 */
#include "http_server.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace quorix::test {

namespace {

// The few calls that differ between Winsock and BSD sockets. The Windows test programs
// are 64-bit, where a SOCKET is an index that fits the int the server keeps.
#ifdef _WIN32
constexpr int no_sigpipe = 0;
int new_socket() {
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
  return static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
}
int accept_client(int listener) { return static_cast<int>(::accept(static_cast<SOCKET>(listener), nullptr, nullptr)); }
int wait_readable(int s, int ms) {
  WSAPOLLFD p{static_cast<SOCKET>(s), POLLIN, 0};
  return ::WSAPoll(&p, 1, ms);
}
void close_socket(int s) { ::closesocket(static_cast<SOCKET>(s)); }
void end_sending(int s) { ::shutdown(static_cast<SOCKET>(s), SD_SEND); }
#else
constexpr int no_sigpipe = MSG_NOSIGNAL;
int new_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
int accept_client(int listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
int wait_readable(int s, int ms) {
  pollfd p{s, POLLIN, 0};
  return ::poll(&p, 1, ms);
}
void close_socket(int s) { ::close(s); }
void end_sending(int s) { ::shutdown(s, SHUT_WR); }
#endif
// Bounds each wait for client bytes, so a silent client holds the single serving thread for at
// most 5 s per read.
constexpr int client_wait_ms = 5000;

}  // namespace

HttpServer::HttpServer() {
  listener_ = new_socket();
  int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0)
    throw std::runtime_error("test server cannot listen");
  auto len = static_cast<socklen_t>(sizeof addr);
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // The 50 ms poll timeout is how often stopping_ is checked, so the destructor waits at most that
  // long plus any answer in progress.
  thread_ = std::thread([this] {
    while (!stopping_) {
      if (wait_readable(listener_, 50) <= 0) continue;
      int client = accept_client(listener_);
      if (client >= 0) serve(client);
    }
  });
}

HttpServer::~HttpServer() {
  stopping_ = true;
  // Joined before the listener is closed, so the thread never polls a closed descriptor.
  thread_.join();
  close_socket(listener_);
}

void HttpServer::route(const std::string& path, Route r) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(r);
}

std::vector<std::string> HttpServer::sent(const std::string& path) {
  std::lock_guard lock(mutex_);
  // operator[] creates an empty entry for an unknown path, so an unknown path gives an empty list.
  return sent_[path];
}

// Counts only answers on ETag routes, since only serve_range() appends to sent_.
std::size_t HttpServer::answers(const std::string& path) { return sent(path).size(); }

std::string HttpServer::received(const std::string& path) {
  std::lock_guard lock(mutex_);
  return received_[path];
}

namespace {

// The value of a request header, its name in lower case; empty when absent.
std::string header(const std::string& request, const std::string& name) {
  std::string lower = request;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The match needs a preceding CRLF, so the request line never matches; `name` must already be
  // lower case, since only the copy is folded.
  const auto at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  // The +3 skips the CRLF and the colon, and leading spaces are dropped: "\r\nRange: bytes=5-"
  // with name "range" gives "bytes=5-".
  const auto start = request.find_first_not_of(' ', at + name.size() + 3);
  return request.substr(start, request.find("\r\n", start) - start);
}

}  // namespace

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

namespace {

// Reads what the client sent, waiting at most client_wait_ms for each part: a client that
// connects and says nothing (a connection opened ahead by a pool) cannot hold the server.
long receive_some(int client, char* buf, std::size_t size) {
  // A timeout or poll error returns 0, the same as a closed connection, so callers stop reading in
  // every case.
  if (wait_readable(client, client_wait_ms) <= 0) return 0;
  return static_cast<long>(::recv(client, buf, static_cast<int>(size), 0));
}

}  // namespace

void HttpServer::serve(int client) {
  std::string request;
  char buf[4096];
  // Reads until the blank line that ends the head, or until the client stops sending; a partial
  // head is still answered.
  while (request.find("\r\n\r\n") == std::string::npos) {
    auto n = receive_some(client, buf, sizeof buf);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  // The path is the text between the first two spaces: "GET /a HTTP/1.1" gives "/a". Without any
  // space it falls back to "/".
  auto sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
  std::string path = sp1 == std::string::npos ? "/" : request.substr(sp1 + 1, sp2 - sp1 - 1);
  // A body (a POST) is read to its announced length, at most 1 MiB.
  const auto body_at = request.find("\r\n\r\n");
  // A missing or unparsable Content-Length gives 0 from strtoull, so no body is awaited. Larger
  // values are capped at 1 MiB (1 << 20).
  const auto length =
      std::min<std::size_t>(std::strtoull(header(request, "content-length").c_str(), nullptr, 10), 1 << 20);
  // The body starts 4 bytes after the blank line is found. For example, a blank line at 100 with
  // length 10 waits until the request holds 114 bytes.
  while (body_at != std::string::npos && request.size() < body_at + 4 + length) {
    auto n = receive_some(client, buf, sizeof buf);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  // Unrouted paths get a 404 with the body "not here".
  Route r{404, "not here", true, ""};
  {
    std::lock_guard lock(mutex_);
    // Only a request whose head was complete records a body, and an empty body still replaces the
    // previous one.
    if (body_at != std::string::npos) received_[path] = request.substr(body_at + 4);
    if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
  }
  // A non-empty ETag sends the route through serve_range(), which does not use filler, stop_after
  // or content_length.
  if (!r.etag.empty()) {
    serve_range(client, path, request, r);
    return;
  }
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Whatever\r\nConnection: close\r\n" + r.extra_headers;
  // The length counts the filler too, so a body "ab" with filler 3 announces 5.
  if (r.content_length) head += "Content-Length: " + std::to_string(r.body.size() + r.filler) + "\r\n";
  head += "\r\n";
  std::string all = head + r.body;
  // stop_after counts the whole answer, head included. Filler is added only up to that count. For
  // example, a 40-byte head, filler 100 and stop_after 50 send the head and 10 x's, then the
  // connection is held open in silence.
  if (r.stop_after) {
    all.append(std::min(r.filler, *r.stop_after), 'x');
    send_all(client, std::string_view(all).substr(0, *r.stop_after));
    stay_silent(client);
    close_socket(client);
    return;
  }
  bool sent = send_all(client, all);
  // Filler goes out in 64 KiB blocks and stops at the first failed send; for example, 100000 bytes
  // go as 65536 and then 34464.
  const std::string block(64 * 1024, 'x');
  for (std::size_t left = r.filler; sent && left > 0; left -= std::min(left, block.size()))
    sent = send_all(client, std::string_view(block).substr(0, std::min(left, block.size())));
  // The server half-closes, then drains whatever the client still sends before closing. This
  // avoids a TCP reset that could discard answer bytes the client has not read yet.
  end_sending(client);
  while (receive_some(client, buf, sizeof buf) > 0) {
  }
  close_socket(client);
}

void HttpServer::serve_range(int client, const std::string& path, const std::string& request, const Route& r) {
  std::size_t from = 0;
  int status = 200;
  const std::string range = header(request, "range"), if_range = header(request, "if-range");
  // A range applies only when the route allows ranges, the header starts with "bytes=" and
  // If-Range is absent or equals the ETag. stoul reads only the start, so "bytes=100-" and
  // "bytes=100-199" both mean from 100.
  if (r.ranges && range.starts_with("bytes=") && (if_range.empty() || if_range == r.etag)) {
    from = std::stoul(range.substr(6));
    // A start at or past the end is 416: a 10-byte body with "bytes=10-" gives 416.
    status = from < r.body.size() ? 206 : 416;
  }
  std::string head = "HTTP/1.1 " + std::to_string(status) + " Whatever\r\nConnection: close\r\nETag: " + r.etag +
                     "\r\n" + (r.ranges ? "Accept-Ranges: bytes\r\n" : "") + r.extra_headers;
  if (status == 416) {
    head += "Content-Range: bytes */" + std::to_string(r.body.size()) + "\r\nContent-Length: 0\r\n\r\n";
    // Moving `from` to the size makes the body slice empty for the 416.
    from = r.body.size();
  } else {
    // With a 10-byte body from offset 4, this gives "bytes 4-9/10", and Content-Length is 6.
    if (status == 206)
      head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(r.body.size() - 1) + "/" +
              std::to_string(r.body.size()) + "\r\n";
    head += "Content-Length: " + std::to_string(r.body.size() - from) + "\r\n\r\n";
  }
  std::size_t to = r.body.size();
  bool cut = false;
  {
    std::lock_guard lock(mutex_);
    // A cut applies only past the start, and only to the first `cuts` answers on the path; cut_
    // counts them per path across connections. With cut_at 5 and cuts 1, the first answer stops at
    // byte 5 and later answers are whole.
    if (r.cut_at && *r.cut_at > from && cut_[path] < r.cuts) {
      ++cut_[path];
      to = *r.cut_at;
      cut = true;
    }
    // Logs the inclusive range actually sent: from 0 to 5 is "0-4". A 416 or an empty slice is
    // logged as "none".
    sent_[path].push_back(to > from ? std::to_string(from) + "-" + std::to_string(to - 1) : "none");
  }
  send_all(client, head + r.body.substr(from, to - from));
  if (cut && r.hang) stay_silent(client);
  close_socket(client);
}

bool HttpServer::send_all(int client, std::string_view bytes) {
  while (!bytes.empty()) {
    // Sends at most 1 MiB per call. On POSIX, MSG_NOSIGNAL makes a closed peer an error return
    // instead of a SIGPIPE.
    auto n = ::send(client, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)), no_sigpipe);
    // Zero or an error ends the loop and reports failure.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void HttpServer::stay_silent(int client) {
  char buf[4096];
  while (!stopping_) {
    // Returns when the client closes or errors. Otherwise it keeps polling every 50 ms until
    // stopping_ is set, so the destructor also ends a held connection.
    if (wait_readable(client, 50) > 0 && ::recv(client, buf, sizeof buf, 0) <= 0) return;
  }
}

}  // namespace quorix::test
