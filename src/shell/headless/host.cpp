/*
 * Implements the loopback HTTP host. Every request first passes deny, which checks Host, Origin
 * and the token taken from header, query or cookie in that order; handle then routes to command
 * invocation, the command list, the event stream or static files. invoke blocks the connection's
 * thread until the dispatcher's callback fills a promise. stream_events subscribes to the global
 * event sink and writes Server-Sent Events in frame-paced batches until a write fails or the
 * client falls too far behind.
 */
#include "shell/headless/host.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "base/bounded_json.hpp"
#include "base/events.hpp"
#include "base/text.hpp"
#include "platform/hmac.hpp"
#include "platform/random.hpp"
#include "shell/common/pending_events.hpp"
#include "shell/common/static_files.hpp"
#include "shell/headless/messages.hpp"

namespace quorix::headless {

namespace {

// The token may come as this header, as a token query parameter, or as this cookie, which
// serve_static sets when an app page is loaded with the right token.
constexpr const char* token_header = "x-quorix-token";
constexpr const char* token_cookie = "quorix_token";
// A client that falls this far behind is dropped; it reconnects and starts afresh.
constexpr std::size_t max_event_backlog_bytes = 256 * 1024;
// Keeps the kernel buffer of an event stream small, so a slow client's backlog stays mostly in the
// bounded queue.
constexpr int event_stream_send_buffer = 16 * 1024;
// With nothing to send for this long, a comment line is written so the connection keeps showing
// activity.
constexpr auto event_stream_keep_alive = std::chrono::seconds(15);
// About one display frame: no page draws events faster.
constexpr auto event_frame = std::chrono::milliseconds(16);

Response json_error(int status, const std::string& message) {
  ordered_json body;
  body["error"] = message;
  return {status, "application/json", {}, body.dump()};
}

}  // namespace

Host::Host(const HostOptions& options, const bridge::Table& table)
    : options_(options),
      table_(table),
      dispatcher_(table, sync_.executor(), ThreadPool::shared()),
      server_(
          options.port, [this](const Request& r) { return deny(r); },
          [this](const Request& r, Connection& c) { return handle(r, c); }) {
  // 32 random bytes, written as hex, give a token that is new on each run.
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
  if (!presented || !platform::equal_in_constant_time(*presented, token_)) {
    // Someone opening the bare address in a browser gets told how to open the launcher.
    if ((req.method == "GET" || req.method == "HEAD") && !req.path.starts_with("/api/"))
      return Response{401,
                      "text/html; charset=utf-8",
                      {{"Content-Security-Policy", "default-src 'none'"}, {"Cache-Control", "no-store"}},
                      req.method == "HEAD" ? "" : messages::missing_token_page};
    return json_error(401, "missing or wrong token");
  }
  return std::nullopt;
}

std::optional<Response> Host::handle(const Request& req, Connection& conn) {
  static constexpr std::string_view invoke_prefix = "/api/invoke/";
  if (req.path.starts_with(invoke_prefix)) {
    if (req.method != "POST") return json_error(405, "use POST");
    // The rest of the path is the command name, so /api/invoke/a.b calls a.b.
    return invoke(req.path.substr(invoke_prefix.size()), req);
  }
  if (req.path == "/api/commands") {
    // Any method reaches this route and /api/events, since the method check comes after them.
    return Response{200, "application/json", {}, ordered_json(table_.names()).dump()};
  }
  if (req.path == "/api/events") {
    stream_events(conn);
    // No Response: stream_events wrote its own headers straight onto the connection.
    return std::nullopt;
  }
  if (req.method != "GET" && req.method != "HEAD") return json_error(405, "method not allowed");
  return serve_static(req);
}

Response Host::invoke(const std::string& name, const Request& req) {
  if (!table_.find(name)) return json_error(404, bridge::unknown_command_text(name));
  json args = json::object();
  // An empty or whitespace-only body means no arguments, an empty object.
  if (!text::trim(req.body).empty()) {
    // Input that fails to parse under the bridge_message bounds comes back discarded and is
    // answered 400.
    args = bounded_json::parse_or_discarded(req.body, bounded_json::bridge_message);
    if (args.is_discarded()) return json_error(400, "the arguments are not valid JSON");
  }
  std::promise<bridge::Result> promise;
  auto future = promise.get_future();
  // The callback fills the local promise; future.get then blocks this connection's thread until
  // the command ends on whatever executor the dispatcher picks.
  dispatcher_.dispatch(name, std::move(args), [&promise](bridge::Result r) { promise.set_value(std::move(r)); });
  auto result = future.get();
  if (!result) return json_error(422, result.error());
  // Raw byte results go out as octet-stream; every other result is JSON marked no-store.
  if (auto* raw = std::get_if<bridge::RawBytes>(&*result)) {
    return Response{200, "application/octet-stream", {}, std::string(raw->bytes.begin(), raw->bytes.end())};
  }
  return Response{200, "application/json", {{"Cache-Control", "no-store"}}, std::get<ordered_json>(*result).dump()};
}

void Host::stream_events(Connection& conn) {
  struct Queue {
    std::mutex mutex;
    std::condition_variable cv;
    shell::PendingEvents pending;
    bool overflow = false;
  };
  // Shared with the subscriber, which may run on another thread until unsubscribe returns.
  auto queue = std::make_shared<Queue>();
  auto id = events::sink().subscribe([queue](const std::string& name, const ordered_json& payload) {
    ordered_json message;
    message["event"] = name;
    message["payload"] = payload;
    auto item = "data: " + message.dump() + "\n\n";
    std::lock_guard lock(queue->mutex);
    // Once the backlog would pass 256 KiB, overflow is set and later events are dropped; the loop
    // then ends the stream and the client reconnects.
    if (queue->pending.bytes() + item.size() > max_event_backlog_bytes) {
      queue->overflow = true;
    } else if (!queue->overflow) {
      queue->pending.add(name, payload, std::move(item));
    }
    queue->cv.notify_one();
  });

  conn.limit_send_buffer(event_stream_send_buffer);
  // retry: 1000 asks the browser to reconnect one second after the stream drops.
  bool ok = conn.write(
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
      "X-Content-Type-Options: nosniff\r\nConnection: keep-alive\r\n\r\nretry: 1000\n\n");
  auto next_batch = std::chrono::steady_clock::now();
  while (ok) {
    std::vector<std::string> batch;
    {
      std::unique_lock lock(queue->mutex);
      // Batches at least a frame apart, so that superseded progress reports are dropped
      // here rather than sent.
      queue->cv.wait_until(lock, next_batch, [&] { return queue->overflow; });
      // Then wait up to 15 seconds for an event; a timeout with nothing pending gives an empty
      // batch and a keep-alive comment.
      queue->cv.wait_for(lock, event_stream_keep_alive, [&] { return !queue->pending.empty() || queue->overflow; });
      if (queue->overflow) break;
      const auto now = std::chrono::steady_clock::now();
      batch = queue->pending.take_due(now);
      if (batch.empty() && !queue->pending.empty()) {
        // Only held-back progress waits: nothing to write yet. Looking again a frame later
        // keeps other events to the frame's pace while the progress waits its turn.
        next_batch = now + event_frame;
        continue;
      }
    }
    std::string text;
    for (auto& item : batch) text += item;
    // A failed write ends the loop, as overflow does above.
    ok = conn.write(text.empty() ? std::string(": keep-alive\n\n") : text);
    next_batch = std::chrono::steady_clock::now() + event_frame;
  }
  events::sink().unsubscribe(id);
  // A client that stopped reading would otherwise keep the unsent events in the system.
  conn.reset_on_close();
}

Response Host::serve_static(const Request& req) const {
  if (!options_.static_root) return json_error(404, "not found");
  auto file =
      shell::resolve_static_file(*options_.static_root, std::string_view(req.target).substr(0, req.target.find('?')));
  if (!file) return json_error(404, "not found");

  Response r{200, std::string(file->content_type), {}, std::move(file->body)};
  // App pages are never cached, and only they set the cookie, so a launcher link carrying ?token=
  // lets the page's later requests pass by cookie alone.
  if (file->app_page) {
    r.headers.emplace_back("Cache-Control", "no-store");
    if (auto t = req.query_param("token"); t && platform::equal_in_constant_time(*t, token_)) {
      r.headers.emplace_back("Set-Cookie",
                             std::string(token_cookie) + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
    }
  }
  // HEAD keeps the GET headers but drops the body.
  if (req.method == "HEAD") r.body.clear();
  return r;
}

}  // namespace quorix::headless
