#include "http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quorix::test {

HttpServer::HttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0)
    throw std::runtime_error("test server cannot listen");
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) serve(client);
    }
  });
}

HttpServer::~HttpServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

void HttpServer::route(const std::string& path, Route r) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(r);
}

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpServer::serve(int client) {
  std::string request;
  char buf[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(client, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  auto sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
  std::string path = sp1 == std::string::npos ? "/" : request.substr(sp1 + 1, sp2 - sp1 - 1);
  Route r{404, "not here", true, ""};
  {
    std::lock_guard lock(mutex_);
    if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
  }
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Whatever\r\nConnection: close\r\n" + r.extra_headers;
  if (r.content_length) head += "Content-Length: " + std::to_string(r.body.size() + r.filler) + "\r\n";
  head += "\r\n";
  std::string all = head + r.body;
  if (r.stop_after) {
    all.append(std::min(r.filler, *r.stop_after), 'x');
    send_all(client, std::string_view(all).substr(0, *r.stop_after));
    stay_silent(client);
    ::close(client);
    return;
  }
  bool sent = send_all(client, all);
  const std::string block(64 * 1024, 'x');
  for (std::size_t left = r.filler; sent && left > 0; left -= std::min(left, block.size()))
    sent = send_all(client, std::string_view(block).substr(0, std::min(left, block.size())));
  ::shutdown(client, SHUT_WR);
  while (::recv(client, buf, sizeof buf, 0) > 0) {
  }
  ::close(client);
}

bool HttpServer::send_all(int client, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void HttpServer::stay_silent(int client) {
  char buf[4096];
  while (!stopping_) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0 && ::recv(client, buf, sizeof buf, 0) <= 0) return;
  }
}

}  // namespace quorix::test
