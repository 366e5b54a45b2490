#include "platform/http.hpp"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http_common.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform::http {

namespace {

constexpr DWORD chunk_bytes = 256 * 1024;
constexpr std::chrono::milliseconds watch_every{100};
constexpr std::size_t max_location_bytes = 8192;
constexpr const char* too_many_redirects = "Trop de redirections (plus de ";  // + limit + redirect_from + url
constexpr const char* redirect_from = ") depuis ";
constexpr const char* https_to_http = "Redirection de https vers http refusée : ";  // + url
constexpr const char* cut_short =
    "Transfert interrompu : ";  // + received + cut_short_of + length + cut_short_for + url
constexpr const char* cut_short_of = " octets reçus sur ";
constexpr const char* cut_short_for = " pour ";

// WinHTTP's own codes have their texts in winhttp.dll, not in the system's table.
std::string winhttp_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       ::GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || !buffer) return win32::error_text(code);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.remove_suffix(1);
  std::string out = win32::narrow(text);
  ::LocalFree(buffer);
  return out;
}

class Handle {
 public:
  explicit Handle(HINTERNET h = nullptr) : h_(h) {}
  ~Handle() {
    if (h_) ::WinHttpCloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset(HINTERNET h) {
    if (h_) ::WinHttpCloseHandle(h_);
    h_ = h;
  }

 private:
  HINTERNET h_;
};

// Watches the call from beside it, since a blocking WinHTTP call ends only when its handle
// is closed (and Wine's ignores the receive time-out): closes the request handle in use when
// the cancel flag is set, the time limit passes, or no byte has come for the stall time-out.
class Watch {
 public:
  enum class Stop { none, cancelled, over_time, stalled };

  explicit Watch(const Request& request) {
    const auto started = std::chrono::steady_clock::now();
    const auto deadline =
        request.time_limit ? started + *request.time_limit : std::chrono::steady_clock::time_point::max();
    last_byte_ = started.time_since_epoch().count();
    watcher_ =
        std::jthread([this, cancel = request.cancel, deadline, stall = request.stall_timeout](std::stop_token stop) {
          while (!stop.stop_requested()) {
            const auto now = std::chrono::steady_clock::now();
            const auto quiet =
                now - std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(last_byte_.load()));
            const Stop why = cancel && cancel->load() ? Stop::cancelled
                             : now >= deadline        ? Stop::over_time
                             : quiet >= stall         ? Stop::stalled
                                                      : Stop::none;
            if (why != Stop::none) {
              std::lock_guard lock(mutex_);
              stopped_ = why;
              close_locked();
              return;
            }
            std::this_thread::sleep_for(watch_every);
          }
        });
  }
  ~Watch() {
    watcher_.request_stop();
    watcher_.join();
    std::lock_guard lock(mutex_);
    close_locked();
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Takes the request handle of the next hop, closing the previous one; false (and the new
  // handle closed) once the watch has stopped the call.
  bool attach(HINTERNET h) {
    std::lock_guard lock(mutex_);
    close_locked();
    h_ = h;
    if (stopped_ != Stop::none) close_locked();
    return h_ != nullptr;
  }
  // Closes the request handle of a hop that is over.
  void release() {
    std::lock_guard lock(mutex_);
    close_locked();
  }
  // A byte arrived: the stall time-out starts again.
  void heard() { last_byte_ = std::chrono::steady_clock::now().time_since_epoch().count(); }
  Stop stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  // A call on the handle after the watcher closed it fails at once: WinHTTP checks handles.
  void close_locked() {
    if (h_) ::WinHttpCloseHandle(h_);
    h_ = nullptr;
  }
  mutable std::mutex mutex_;
  HINTERNET h_ = nullptr;
  Stop stopped_ = Stop::none;
  std::atomic<std::chrono::steady_clock::rep> last_byte_;
  std::jthread watcher_;
};

struct Target {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;
  bool secure = false;
};

std::optional<Target> crack(const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return std::nullopt;
  Target t;
  t.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  t.port = parts.nPort;
  t.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  t.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (t.path.empty()) t.path = L"/";
  t.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return t;
}

std::optional<std::uint64_t> content_length(HINTERNET request) {
  wchar_t text[32] = {};
  DWORD size = sizeof text;
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  std::uint64_t value = 0;
  const wchar_t* c = text;
  if (*c == L'\0') return std::nullopt;
  for (; *c; ++c) {
    if (*c < L'0' || *c > L'9' || value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(*c - L'0');
  }
  return value;
}

// A header of the answer as text, empty when absent or longer than `limit` bytes.
std::string header_text(HINTERNET request, DWORD query, std::size_t limit) {
  std::wstring text(limit + 1, L'\0');
  DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (!::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX))
    return {};
  text.resize(size / sizeof(wchar_t));
  std::string value = win32::narrow(text);
  return value.size() <= limit ? value : std::string();
}

std::wstring range_headers(const Request& request) {
  std::string headers;
  if (!request.json_body.empty()) headers += "Content-Type: application/json\r\n";
  if (!request.resume_from) return win32::widen(headers);
  headers += "Range: bytes=" + std::to_string(*request.resume_from) + "-\r\n";
  if (!safe_validator(request.if_range).empty()) headers += "If-Range: " + request.if_range + "\r\n";
  return win32::widen(headers);
}

int milliseconds(std::chrono::milliseconds d) {
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(d.count(), 1, INT_MAX));
}

bool is_redirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a Location leads from `base`: an absolute address, one without its scheme, a path
// from the root, or a path beside the base's. The result must pass the address rule, and
// may not go from https down to http.
std::expected<std::string, Error> follow_location(const std::string& base, std::string location) {
  location = location.substr(0, location.find('#'));
  const auto scheme_end = location.find(':');
  std::string next;
  if (scheme_end != std::string::npos && location.find_first_of("/?") > scheme_end) {
    next = location;
  } else {
    const std::size_t authority = base.find("://") + 3;
    const std::size_t path = std::min(base.find_first_of("/?#", authority), base.size());
    if (location.starts_with("//"))
      next = base.substr(0, authority - 2) + location;
    else if (location.starts_with("/"))
      next = base.substr(0, path) + location;
    else {
      const std::string dir = base.substr(0, std::min(base.find_first_of("?#", authority), base.size()));
      const std::size_t slash = dir.rfind('/');
      next = (slash == std::string::npos || slash < authority ? dir + "/" : dir.substr(0, slash + 1)) + location;
    }
  }
  if (auto refused = refuse_address(next)) return std::unexpected(*refused);
  if (is_https(base) && !is_https(next)) return std::unexpected(Error{Failure::request, https_to_http + next});
  return next;
}

}  // namespace

std::expected<Head, Error> get(const Request& request, const Sink& sink, const Progress& progress) {
  if (auto refused = refuse_address(request.url)) return std::unexpected(*refused);
  auto failure = [&](DWORD code, bool answered) -> std::unexpected<Error> {
    return std::unexpected(Error{answered ? Failure::body : Failure::request, winhttp_error_text(code), answered});
  };

  Handle session(
      ::WinHttpOpen(L"Quorix", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::unexpected(Error{Failure::request, no_client});
  // A receive time-out bounds each wait for bytes: exactly the stall rule (the watch
  // enforces it too, where the time-out is not honoured).
  const int connect = milliseconds(request.connect_timeout), stall = milliseconds(request.stall_timeout);
  if (!::WinHttpSetTimeouts(session.get(), connect, connect, stall, stall)) return failure(::GetLastError(), false);

  Handle connection;
  Watch watch(request);
  // A time-out while sending is the connection's; while receiving, it is a stall.
  auto ended = [&](bool answered, bool receiving) -> std::unexpected<Error> {
    const DWORD code = ::GetLastError();
    switch (watch.stopped()) {
      case Watch::Stop::cancelled: return std::unexpected(cancelled_failure(request, answered));
      case Watch::Stop::over_time: return std::unexpected(over_time_failure(request, answered));
      case Watch::Stop::stalled: return std::unexpected(stalled_failure(request, answered));
      case Watch::Stop::none: break;
    }
    if (code == ERROR_WINHTTP_TIMEOUT && receiving) return std::unexpected(stalled_failure(request, answered));
    return failure(code, answered);
  };

  // Redirects are followed here rather than by WinHTTP, so that each target passes the
  // same address rule as the first.
  std::string url = request.url;
  HINTERNET call = nullptr;
  for (int hops = 0;; ++hops) {
    const auto target = crack(win32::widen(url));
    if (!target) return failure(::GetLastError(), false);
    connection.reset(::WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
    if (!connection) return failure(::GetLastError(), false);
    const bool posting = !request.json_body.empty();
    const wchar_t* verb = posting ? L"POST" : request.delete_method ? L"DELETE" : L"GET";
    call = ::WinHttpOpenRequest(connection.get(), verb, target->path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                WINHTTP_DEFAULT_ACCEPT_TYPES, target->secure ? WINHTTP_FLAG_SECURE : 0);
    if (!call) return failure(::GetLastError(), false);
    if (!watch.attach(call)) return ended(false, false);
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!::WinHttpSetOption(call, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy)) return ended(false, false);

    const std::wstring extra = range_headers(request);
    if (!::WinHttpSendRequest(
            call, extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str(), static_cast<DWORD>(extra.size()),
            posting ? const_cast<char*>(request.json_body.data()) : WINHTTP_NO_REQUEST_DATA,
            static_cast<DWORD>(request.json_body.size()), static_cast<DWORD>(request.json_body.size()), 0))
      return ended(false, false);
    if (!::WinHttpReceiveResponse(call, nullptr)) return ended(false, true);
    watch.heard();

    DWORD status = 0, size = sizeof status;
    if (!::WinHttpQueryHeaders(call, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
      return ended(false, false);
    if (!is_redirect(status) || posting) break;
    const std::string location = header_text(call, WINHTTP_QUERY_LOCATION, max_location_bytes);
    if (location.empty()) break;
    if (hops >= request.max_redirects)
      return std::unexpected(
          Error{Failure::request, too_many_redirects + std::to_string(request.max_redirects) + redirect_from + url});
    auto next = follow_location(url, location);
    if (!next) return std::unexpected(std::move(next.error()));
    url = std::move(*next);
    watch.release();
  }

  Head head;
  DWORD status = 0, size = sizeof status;
  if (!::WinHttpQueryHeaders(call, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &status, &size, WINHTTP_NO_HEADER_INDEX))
    return ended(false, false);
  head.status = static_cast<long>(status);
  head.length = content_length(call);
  head.content_disposition = header_text(call, WINHTTP_QUERY_CONTENT_DISPOSITION, max_disposition_bytes);
  head.etag = safe_validator(header_text(call, WINHTTP_QUERY_ETAG, max_validator_bytes));
  head.last_modified = safe_validator(header_text(call, WINHTTP_QUERY_LAST_MODIFIED, max_validator_bytes));
  if (head.status == 206) {
    if (const auto range = parse_content_range(header_text(call, WINHTTP_QUERY_CONTENT_RANGE, 128))) {
      head.range_start = range->start;
      head.full_length = range->full_length;
    }
  }
  if (head.status < 200 || head.status > 299) return std::unexpected(status_failure(head.status, request.url));
  if (request.on_head) {
    if (auto refused = request.on_head(head)) return std::unexpected(Error{Failure::sink, std::move(*refused), true});
  }

  std::vector<char> buffer(chunk_bytes);
  std::uint64_t received = 0;
  const auto body_started = std::chrono::steady_clock::now();
  for (;;) {
    DWORD got = 0;
    if (!::WinHttpReadData(call, buffer.data(), chunk_bytes, &got)) return ended(true, true);
    if (got == 0) break;
    watch.heard();
    if (auto refused = sink(std::string_view(buffer.data(), got)))
      return std::unexpected(Error{Failure::sink, std::move(*refused), true});
    received += got;
    if (progress) progress(received, head.length);
    pace(request, received, body_started);
    // Time spent in the sink or held back by the bandwidth limit is not the server's silence.
    watch.heard();
  }
  // WinHTTP ends a body cut short by a closed connection as if it were whole.
  if (head.length && received != *head.length)
    return std::unexpected(Error{Failure::body,
                                 cut_short + std::to_string(received) + cut_short_of + std::to_string(*head.length) +
                                     cut_short_for + request.url,
                                 true});
  return head;
}

}  // namespace quorix::platform::http
