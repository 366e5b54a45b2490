#pragma once
// A small HTTP/1.1 server for the loopback host: one thread per connection, keep-alive,
// Content-Length bodies only.
#include <asio.hpp>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quorix::headless {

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

// A handler either answers with a Response or takes over the socket (event streams);
// taking over means the connection ends when the handler returns.
class Connection {
 public:
  explicit Connection(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}
  bool write(const std::string& bytes);
  asio::ip::tcp::socket& socket() { return socket_; }

 private:
  asio::ip::tcp::socket socket_;
};

using Handler = std::function<std::optional<Response>(const Request&, Connection&)>;

class Server {
 public:
  // Binds 127.0.0.1 on the port (0 picks a free one).
  Server(unsigned short port, Handler handler);
  unsigned short port() const { return port_; }
  // Accepts connections until the process ends.
  void run();

 private:
  void serve(asio::ip::tcp::socket socket);

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  unsigned short port_;
  Handler handler_;
};

std::string status_text(int status);
std::string percent_decode(std::string_view s);

}  // namespace quorix::headless
