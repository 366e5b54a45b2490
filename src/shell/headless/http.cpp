#include "shell/headless/http.hpp"

#include <atomic>
#include <thread>

#include "base/text.hpp"

namespace quorix::headless {

namespace {

constexpr size_t max_header_bytes = 64 * 1024;
constexpr size_t max_body_bytes = 64 * 1024 * 1024;
constexpr int max_connections = 512;
std::atomic<int> open_connections{0};

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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

}  // namespace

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

std::optional<std::string> Request::header(const std::string& name) const {
  auto it = headers.find(name);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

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

bool Connection::write(const std::string& bytes) {
  asio::error_code ec;
  asio::write(socket_, asio::buffer(bytes), ec);
  return !ec;
}

Server::Server(unsigned short port, Handler handler)
    : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port)),
      port_(acceptor_.local_endpoint().port()),
      handler_(std::move(handler)) {}

void Server::run() {
  while (true) {
    asio::error_code ec;
    asio::ip::tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    if (ec) continue;
    if (open_connections.load() >= max_connections) continue;
    ++open_connections;
    std::thread([this, s = std::move(socket)]() mutable {
      serve(std::move(s));
      --open_connections;
    }).detach();
  }
}

void Server::serve(asio::ip::tcp::socket socket) {
  Connection conn(std::move(socket));
  asio::streambuf buffer(max_header_bytes + max_body_bytes);
  while (true) {
    asio::error_code ec;
    size_t header_end = asio::read_until(conn.socket(), buffer, "\r\n\r\n", ec);
    if (ec) return;
    if (header_end > max_header_bytes) {
      conn.write(serialize({431, "text/plain", {}, "header too large"}, false));
      return;
    }
    std::string head(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + header_end);
    buffer.consume(header_end);

    Request req;
    auto lines = text::split_lines(head);
    if (lines.empty()) return;
    {
      auto line = lines[0];
      auto sp1 = line.find(' '), sp2 = line.rfind(' ');
      if (sp1 == std::string_view::npos || sp2 == sp1) return;
      req.method = std::string(line.substr(0, sp1));
      req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
      auto version = line.substr(sp2 + 1);
      if (version != "HTTP/1.1" && version != "HTTP/1.0") return;
      if (version == "HTTP/1.0") req.headers["connection"] = "close";
    }
    for (size_t i = 1; i < lines.size(); ++i) {
      auto colon = lines[i].find(':');
      if (colon == std::string_view::npos) continue;
      req.headers[lower(std::string(lines[i].substr(0, colon)))] = std::string(text::trim(lines[i].substr(colon + 1)));
    }
    auto qpos = req.target.find('?');
    req.path = percent_decode(std::string_view(req.target).substr(0, qpos));
    if (qpos != std::string::npos) req.query = req.target.substr(qpos + 1);
    bool keep_alive = lower(req.header("connection").value_or("")) != "close";

    if (req.header("transfer-encoding")) {
      conn.write(serialize({501, "text/plain", {}, "chunked bodies are not accepted"}, false));
      return;
    }
    size_t length = 0;
    if (auto cl = req.header("content-length")) {
      try {
        length = std::stoull(*cl);
      } catch (...) {
        conn.write(serialize({400, "text/plain", {}, "bad Content-Length"}, false));
        return;
      }
      if (length > max_body_bytes) {
        conn.write(serialize({413, "text/plain", {}, "body too large"}, false));
        return;
      }
    }
    if (buffer.size() < length) {
      asio::read(conn.socket(), buffer, asio::transfer_exactly(length - buffer.size()), ec);
      if (ec) return;
    }
    req.body.assign(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + length);
    buffer.consume(length);

    auto response = handler_(req, conn);
    if (!response) return;
    if (!conn.write(serialize(*response, keep_alive)) || !keep_alive) return;
  }
}

}  // namespace quorix::headless
