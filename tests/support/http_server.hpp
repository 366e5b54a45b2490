#pragma once
// A small HTTP server on 127.0.0.1 for download tests: each path answers a scripted reply.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
  // With an ETag the answer carries it, and with `ranges` "Range: bytes=N-" is answered
  // 206 with the rest of the body unless If-Range names another validator (then 200 and
  // the whole body). Such answers are logged (see sent()).
  bool ranges = false;
  std::string etag;
  // The first `cuts` answers end at this offset of the body: the connection is closed
  // there, or kept open without a word when `hang`.
  std::optional<std::size_t> cut_at;
  int cuts = 1;
  bool hang = false;
};

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  void route(const std::string& path, Route r);
  std::string url(const std::string& path) const;
  unsigned short port() const { return port_; }
  // The part of the body each answer on the path sent, in order: "first-last" (inclusive),
  // "none" for an answer without body bytes.
  std::vector<std::string> sent(const std::string& path);
  // Answers given on the path so far.
  std::size_t answers(const std::string& path);
  // The body of the last request on the path.
  std::string received(const std::string& path);

 private:
  void serve(int client);
  void serve_range(int client, const std::string& path, const std::string& request, const Route& r);
  bool send_all(int client, std::string_view bytes);
  void stay_silent(int client);
  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, std::vector<std::string>> sent_;
  std::map<std::string, std::string> received_;
  std::map<std::string, int> cut_;
  std::thread thread_;
};

}  // namespace quorix::test
