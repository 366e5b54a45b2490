#include "shell/headless/host.hpp"

#include <sodium.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "base/events.hpp"
#include "core/files.hpp"
#include "base/text.hpp"
#include "platform/random.hpp"

namespace quorix::headless {

namespace fs = std::filesystem;

namespace {

constexpr const char* token_header = "x-quorix-token";
constexpr const char* token_cookie = "quorix_token";
constexpr size_t max_queued_events = 100000;

Response json_error(int status, const std::string& message) {
  ordered_json body;
  body["error"] = message;
  return {status, "application/json", {}, body.dump()};
}

bool same_secret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string mime_type(const fs::path& p) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
      {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".webp", "image/webp"},
      {".ico", "image/x-icon"}, {".woff", "font/woff"}, {".woff2", "font/woff2"}, {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"}, {".map", "application/json"}, {".wasm", "application/wasm"}};
  auto ext = p.extension().string();
  for (auto& [e, t] : types)
    if (text::iequals_ascii(ext, e)) return t;
  return "application/octet-stream";
}

}  // namespace

Host::Host(const HostOptions& options, const bridge::Table& table)
    : options_(options),
      table_(table),
      dispatcher_(table, sync_.executor(), ThreadPool::shared()),
      server_(options.port, [this](const Request& r, Connection& c) { return handle(r, c); }) {
  unsigned char raw[32];
  platform::random::fill(raw, sizeof raw);
  token_ = text::to_hex(raw, sizeof raw);
}

std::optional<Response> Host::deny(const Request& req) const {
  const std::string port = std::to_string(server_.port());
  const std::string own[] = {"127.0.0.1:" + port, "localhost:" + port};
  // The Host check keeps pages of other sites from reaching us through DNS rebinding.
  auto host = req.header("host").value_or("");
  if (host != own[0] && host != own[1]) return json_error(421, "unexpected Host");
  if (auto origin = req.header("origin")) {
    if (*origin != "http://" + own[0] && *origin != "http://" + own[1]) return json_error(403, "origin not allowed");
  }
  std::optional<std::string> presented = req.header(token_header);
  if (!presented) presented = req.query_param("token");
  if (!presented) presented = req.cookie(token_cookie);
  if (!presented || !same_secret(*presented, token_)) return json_error(401, "missing or wrong token");
  return std::nullopt;
}

std::optional<Response> Host::handle(const Request& req, Connection& conn) {
  if (auto refused = deny(req)) return refused;

  static constexpr std::string_view invoke_prefix = "/api/invoke/";
  if (req.path.starts_with(invoke_prefix)) {
    if (req.method != "POST") return json_error(405, "use POST");
    return invoke(req.path.substr(invoke_prefix.size()), req);
  }
  if (req.path == "/api/commands") {
    return Response{200, "application/json", {}, ordered_json(table_.names()).dump()};
  }
  if (req.path == "/api/events") {
    stream_events(conn);
    return std::nullopt;
  }
  if (req.method != "GET" && req.method != "HEAD") return json_error(405, "method not allowed");
  return serve_static(req);
}

Response Host::invoke(const std::string& name, const Request& req) {
  if (!table_.find(name)) return json_error(404, bridge::unknown_command_text(name));
  json args = json::object();
  if (!text::trim(req.body).empty()) {
    args = json::parse(req.body, nullptr, false);
    if (args.is_discarded()) return json_error(400, "the arguments are not valid JSON");
  }
  std::promise<bridge::Result> promise;
  auto future = promise.get_future();
  dispatcher_.dispatch(name, std::move(args), [&promise](bridge::Result r) { promise.set_value(std::move(r)); });
  auto result = future.get();
  if (!result) return json_error(422, result.error());
  if (auto* raw = std::get_if<bridge::RawBytes>(&*result)) {
    return Response{200, "application/octet-stream", {}, std::string(raw->bytes.begin(), raw->bytes.end())};
  }
  return Response{200, "application/json", {{"Cache-Control", "no-store"}}, std::get<ordered_json>(*result).dump()};
}

void Host::stream_events(Connection& conn) {
  struct Queue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::string> items;
    bool overflow = false;
  };
  auto queue = std::make_shared<Queue>();
  auto id = events::sink().subscribe([queue](const std::string& name, const ordered_json& payload) {
    ordered_json message;
    message["event"] = name;
    message["payload"] = payload;
    std::lock_guard lock(queue->mutex);
    if (queue->items.size() >= max_queued_events) {
      queue->overflow = true;
    } else {
      queue->items.push_back("data: " + message.dump() + "\n\n");
    }
    queue->cv.notify_one();
  });

  bool ok = conn.write(
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
      "X-Content-Type-Options: nosniff\r\nConnection: keep-alive\r\n\r\nretry: 1000\n\n");
  while (ok) {
    std::string batch;
    {
      std::unique_lock lock(queue->mutex);
      queue->cv.wait_for(lock, std::chrono::seconds(15), [&] { return !queue->items.empty() || queue->overflow; });
      if (queue->overflow) break;  // a client this far behind reconnects and starts afresh
      while (!queue->items.empty()) {
        batch += queue->items.front();
        queue->items.pop_front();
      }
    }
    ok = conn.write(batch.empty() ? std::string(": keep-alive\n\n") : batch);
  }
  events::sink().unsubscribe(id);
}

Response Host::serve_static(const Request& req) const {
  if (!options_.static_root) return json_error(404, "not found");
  const auto& root = *options_.static_root;
  std::string rel = req.path;
  while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
  for (const auto& part : fs::path(rel)) {
    if (part == ".." || part.string().find('\\') != std::string::npos) return json_error(404, "not found");
  }
  if (rel.find('\0') != std::string::npos) return json_error(404, "not found");

  fs::path file = rel.empty() ? root / "index.html" : root / rel;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    // Client-side routes (no file extension) get the application page.
    if (fs::path(rel).has_extension()) return json_error(404, "not found");
    file = root / "index.html";
  }
  auto body = files::read(file);
  if (!body) return json_error(404, "not found");

  Response r{200, mime_type(file), {}, std::move(*body)};
  if (file.filename() == "index.html") {
    r.headers.emplace_back("Cache-Control", "no-store");
    if (auto t = req.query_param("token"); t && same_secret(*t, token_)) {
      r.headers.emplace_back("Set-Cookie", std::string(token_cookie) + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
    }
  }
  if (req.method == "HEAD") r.body.clear();
  return r;
}

}  // namespace quorix::headless
