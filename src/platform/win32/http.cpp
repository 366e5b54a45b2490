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

 private:
  HINTERNET h_;
};

// The request handle, closed by whichever comes first: the end of the call, or a watcher
// that sees the cancel flag or the time limit (closing the handle is how WinHTTP aborts a
// blocking call).
class WatchedRequest {
 public:
  enum class Stop { none, cancelled, over_time };

  WatchedRequest(HINTERNET h, const Request& request) : h_(h) {
    if (!request.cancel && !request.time_limit) return;
    const auto deadline = std::chrono::steady_clock::now() + request.time_limit.value_or(std::chrono::hours(24 * 365));
    watcher_ = std::jthread([this, cancel = request.cancel, deadline](std::stop_token stop) {
      while (!stop.stop_requested()) {
        const Stop why = cancel && cancel->load()                       ? Stop::cancelled
                         : std::chrono::steady_clock::now() >= deadline ? Stop::over_time
                                                                        : Stop::none;
        if (why != Stop::none) {
          stopped_ = why;
          close();
          return;
        }
        std::this_thread::sleep_for(watch_every);
      }
    });
  }
  ~WatchedRequest() {
    if (watcher_.joinable()) {
      watcher_.request_stop();
      watcher_.join();
    }
    close();
  }
  WatchedRequest(const WatchedRequest&) = delete;
  WatchedRequest& operator=(const WatchedRequest&) = delete;
  HINTERNET get() const { return h_; }
  Stop stopped() const { return stopped_; }

 private:
  // A call on the handle after the watcher closed it fails at once: WinHTTP checks handles.
  void close() {
    std::lock_guard lock(mutex_);
    if (!open_ || !h_) return;
    ::WinHttpCloseHandle(h_);
    open_ = false;
  }
  std::mutex mutex_;
  const HINTERNET h_;
  bool open_ = true;
  std::atomic<Stop> stopped_{Stop::none};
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
  if (!request.resume_from) return {};
  std::string headers = "Range: bytes=" + std::to_string(*request.resume_from) + "-\r\n";
  if (!safe_validator(request.if_range).empty()) headers += "If-Range: " + request.if_range + "\r\n";
  return win32::widen(headers);
}

int milliseconds(std::chrono::milliseconds d) {
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(d.count(), 1, INT_MAX));
}

}  // namespace

std::expected<Head, Error> get(const Request& request, const Sink& sink, const Progress& progress) {
  if (auto refused = refuse_address(request.url)) return std::unexpected(*refused);
  auto failure = [&](DWORD code, bool answered) -> std::unexpected<Error> {
    return std::unexpected(Error{answered ? Failure::body : Failure::request, winhttp_error_text(code), answered});
  };
  const auto target = crack(win32::widen(request.url));
  if (!target) return failure(::GetLastError(), false);

  Handle session(
      ::WinHttpOpen(L"Quorix", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::unexpected(Error{Failure::request, no_client});
  // A receive time-out bounds each wait for bytes: exactly the stall rule.
  const int connect = milliseconds(request.connect_timeout), stall = milliseconds(request.stall_timeout);
  if (!::WinHttpSetTimeouts(session.get(), connect, connect, stall, stall)) return failure(::GetLastError(), false);

  Handle connection(::WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
  if (!connection) return failure(::GetLastError(), false);
  WatchedRequest call(::WinHttpOpenRequest(connection.get(), L"GET", target->path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, target->secure ? WINHTTP_FLAG_SECURE : 0),
                      request);
  if (!call.get()) return failure(::GetLastError(), false);

  // WinHTTP speaks only http and https and never follows https down to http.
  DWORD policy = request.max_redirects > 0 ? WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP
                                           : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  DWORD redirects = static_cast<DWORD>(std::max(request.max_redirects, 1));
  if (!::WinHttpSetOption(call.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy) ||
      !::WinHttpSetOption(call.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects))
    return failure(::GetLastError(), false);

  // A time-out while sending is the connection's; while receiving, it is a stall.
  auto ended = [&](bool answered, bool receiving) -> std::unexpected<Error> {
    const DWORD code = ::GetLastError();
    if (call.stopped() == WatchedRequest::Stop::cancelled) return std::unexpected(cancelled_failure(request, answered));
    if (call.stopped() == WatchedRequest::Stop::over_time) return std::unexpected(over_time_failure(request, answered));
    if (code == ERROR_WINHTTP_TIMEOUT && receiving) return std::unexpected(stalled_failure(request, answered));
    return failure(code, answered);
  };
  const std::wstring extra = range_headers(request);
  if (!::WinHttpSendRequest(call.get(), extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str(),
                            static_cast<DWORD>(extra.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return ended(false, false);
  if (!::WinHttpReceiveResponse(call.get(), nullptr)) return ended(false, true);

  Head head;
  DWORD status = 0, size = sizeof status;
  if (!::WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return ended(false, false);
  head.status = static_cast<long>(status);
  head.length = content_length(call.get());
  head.content_disposition = header_text(call.get(), WINHTTP_QUERY_CONTENT_DISPOSITION, max_disposition_bytes);
  head.etag = safe_validator(header_text(call.get(), WINHTTP_QUERY_ETAG, max_validator_bytes));
  head.last_modified = safe_validator(header_text(call.get(), WINHTTP_QUERY_LAST_MODIFIED, max_validator_bytes));
  if (head.status == 206) {
    if (const auto range = parse_content_range(header_text(call.get(), WINHTTP_QUERY_CONTENT_RANGE, 128))) {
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
    if (!::WinHttpReadData(call.get(), buffer.data(), chunk_bytes, &got)) return ended(true, true);
    if (got == 0) break;
    if (auto refused = sink(std::string_view(buffer.data(), got)))
      return std::unexpected(Error{Failure::sink, std::move(*refused), true});
    received += got;
    if (progress) progress(received, head.length);
    pace(request, received, body_started);
  }
  return head;
}

}  // namespace quorix::platform::http
