#pragma once
// A small HTTP/1.1 server for the loopback host: one thread per connection, keep-alive,
// Content-Length bodies only. Every wait on a client has a deadline, and a request is judged
// by its headers before any of its body is read.
#include <asio.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/headless/admission.hpp"

namespace quorix::headless {

using Clock = std::chrono::steady_clock;

constexpr std::size_t max_header_bytes = 16 * 1024;  // the request line and all header lines
constexpr std::size_t max_header_lines = 100;
constexpr std::size_t max_body_bytes = 64 * 1024 * 1024;

// How long the host waits on a client. QUORIX_HEADLESS_TIMEOUT_MS, when set, replaces each
// (tests shorten them).
struct Timeouts {
  Clock::duration headers;  // from the connection, or from a request's first byte, to its blank line
  Clock::duration body;     // from the blank line to the body's last byte
  Clock::duration idle;     // for the next request on a kept-alive connection
  Clock::duration write;    // for the client to take a whole response or batch of events
};

struct Request {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // percent-decoded path, without the query
  std::string query;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::optional<std::string> header(const std::string& lower_name) const;
  std::optional<std::string> query_param(const std::string& name) const;
  std::optional<std::string> cookie(const std::string& name) const;
};

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// One client's socket, in non-blocking mode: each read and write waits only until its deadline.
class Connection {
 public:
  Connection(asio::ip::tcp::socket socket, Clock::duration write_timeout);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Writes all the bytes; false when the client has not taken them within the write time-out.
  bool write(std::string_view bytes);
  // Appends what arrives, at most `max` bytes; false at the end of the stream, on an error
  // or at the deadline.
  bool read_some(std::string& into, std::size_t max, Clock::time_point deadline);
  // Keeps what the system buffers for a slow reader small, so that a bound on what we queue
  // bounds the whole backlog.
  void limit_send_buffer(int bytes);
  // Makes the close a reset: what the client has not read is dropped at once rather than
  // kept by the system for a reader that may never come.
  void reset_on_close();
  // Sends the end of the stream after a refusal, then reads and drops what the client is still
  // sending, for a short bounded while, so that closing does not reset the refusal before the
  // client has read it.
  void linger();

 private:
  bool wait_for(short events, Clock::time_point deadline);

  asio::ip::tcp::socket socket_;
  Clock::duration write_timeout_;
};

// Judges a request by its method, target and headers, before its body is read: a response
// refuses it. Passing proves the connection's client has the token.
using Gate = std::function<std::optional<Response>(const Request&)>;
// A handler either answers with a Response or takes over the connection (event streams);
// taking over means the connection ends when the handler returns.
using Handler = std::function<std::optional<Response>(const Request&, Connection&)>;

class Server {
 public:
  // Binds 127.0.0.1 on the port (0 picks a free one).
  Server(unsigned short port, Gate gate, Handler handler);
  unsigned short port() const { return port_; }
  // Accepts connections until the process ends.
  void run();

 private:
  void serve(Connection& conn, Admission::Id id);

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  unsigned short port_;
  Gate gate_;
  Handler handler_;
  Timeouts timeouts_;
  Admission admission_;
};

std::string status_text(int status);
std::string percent_decode(std::string_view s);

}  // namespace quorix::headless
