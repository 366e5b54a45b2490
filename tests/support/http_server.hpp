#pragma once
// A small HTTP server on 127.0.0.1 for download tests: each path answers a scripted reply.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quorix::test {

struct Route {
  int status = 200;
  std::string body;
  bool content_length = true;  // false: the body ends when the connection closes
  std::string extra_headers;   // complete lines ending in CRLF
  std::size_t filler = 0;      // bytes of 'x' sent after the body, made while sending
  // Sends only this many bytes of the whole answer, head included, then keeps the
  // connection open without a word until the client leaves or the server stops.
  std::optional<std::size_t> stop_after;
};

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  void route(const std::string& path, Route r);
  std::string url(const std::string& path) const;
  unsigned short port() const { return port_; }

 private:
  void serve(int client);
  bool send_all(int client, std::string_view bytes);
  void stay_silent(int client);
  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::thread thread_;
};

}  // namespace quorix::test
