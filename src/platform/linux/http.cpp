/*
 * Downloads over HTTP or HTTPS with libcurl, which is loaded at the first request and kept for the
 * process. Each get sets up one easy handle whose three callbacks share a Transfer on get's stack:
 * on_header gathers each answer's headers and, at the blank line ending the final one, forms the
 * Head and may end the transfer; on_body hands each chunk to the sink, reports progress and paces;
 * on_tick ends a cancelled, stalled or overlong transfer. A reason recorded by a callback takes
 * precedence over libcurl's own result.
 */
#include "platform/http.hpp"

#include <curl/curl.h>

#include <type_traits>
#include <utility>

#include "platform/dynamic_library.hpp"
#include "platform/http_common.hpp"

namespace quorix::platform::http {

namespace {

using Clock = std::chrono::steady_clock;

// Buffer size asked of libcurl when no bandwidth limit is set, and so the largest chunk one body
// callback receives.
constexpr long chunk_bytes = 256 * 1024;
// With a bandwidth limit the body is held back after each chunk: smaller chunks keep the
// pace (and the progress shown) even.
constexpr long limited_chunk_bytes = 16 * 1024;

// libcurl and the dozen libraries it brings (TLS, LDAP, SSH, RTMP, ...) are loaded with the
// first download, not at start: most runs download nothing, and each library loaded at start
// costs start-up time and memory in the window's process. Only the declarations come from the
// headers; the functions are found at run time.
constexpr const char* curl_soname = "libcurl.so.4";
// Prefix of every load error, followed by the loader's message or by the first function not found.
constexpr const char* no_library = "impossible de charger libcurl : ";

// The module is kept beside the pointers found in it, so they stay valid as long as the Curl does.
struct Curl {
  explicit Curl(DynamicLibrary m) : module(std::move(m)) {}
  DynamicLibrary module;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

std::expected<Curl, std::string> load_curl() {
  auto module = DynamicLibrary::open_system(curl_soname);
  if (!module) return std::unexpected(no_library + module.error());
  Curl c(std::move(*module));
  const char* missing = nullptr;
  // Only the first missing name is kept; binding goes on so that every pointer is tried.
  auto bind = [&](auto& function, const char* name) {
    function = c.module.function<std::remove_reference_t<decltype(function)>>(name);
    if (!function && !missing) missing = name;
  };
  // Needed only once, so it is not kept in the Curl.
  decltype(&curl_global_init) global_init = nullptr;
  bind(global_init, "curl_global_init");
  bind(c.easy_init, "curl_easy_init");
  bind(c.easy_setopt, "curl_easy_setopt");
  bind(c.easy_getinfo, "curl_easy_getinfo");
  bind(c.easy_perform, "curl_easy_perform");
  bind(c.easy_cleanup, "curl_easy_cleanup");
  bind(c.easy_strerror, "curl_easy_strerror");
  bind(c.slist_append, "curl_slist_append");
  bind(c.slist_free_all, "curl_slist_free_all");
  if (missing) return std::unexpected(no_library + std::string(missing));
  // Global set-up runs only after every function was found.
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return std::unexpected(no_library + std::string("curl_global_init"));
  return c;
}

// Never unloaded, not even at exit: a download on another thread may still be inside it.
const std::expected<Curl, std::string>& curl() {
  // A static local is built once even when first calls are concurrent; a failed load is kept too,
  // so later downloads return the same error without trying again.
  static const auto* loaded = new std::expected<Curl, std::string>(load_curl());
  return *loaded;
}

// Holds references to get's arguments, so it must not outlive the call that made it.
struct Transfer {
  Transfer(const Curl& l, const Request& r, const Sink& s, const Progress& p, CURL* c)
      : lib(l), request(r), sink(s), progress(p), curl(c) {}
  const Curl& lib;
  const Request& request;
  const Sink& sink;
  const Progress& progress;
  CURL* curl;
  Clock::time_point started = Clock::now();
  // Every header and body callback refreshes last_byte, and on_tick measures stalls from it.
  Clock::time_point last_byte = started;
  bool redirecting = false;  // the answer being read names a Location
  std::string disposition;   // of the answer being read
  std::string etag, last_modified, content_range;
  std::optional<Head> head;
  std::uint64_t received = 0;
  std::optional<Clock::time_point> body_started;  // the first byte of the body
  std::optional<Error> error;                     // why a callback ended the transfer
};

// OR with 0x20 lowers ASCII letters, so name must be given in lower case, and the colon must
// follow at once. For example, ETag: x matches etag, but ETags: x does not.
bool header_is(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if ((line[i] | 0x20) != name[i]) return false;
  return true;
}

// The value of a header line, without surrounding blanks; empty when it is too long to keep.
std::string header_value(std::string_view line, std::string_view name) {
  // For example, Content-Range: bytes 0-9/20 followed by CRLF gives bytes 0-9/20.
  std::string_view value = line.substr(name.size() + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() &&
         (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '\n'))
    value.remove_suffix(1);
  return value.size() <= max_disposition_bytes ? std::string(value) : std::string();
}

Head read_head(const Curl& lib, CURL* curl) {
  Head head;
  lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &head.status);
  curl_off_t length = -1;
  lib.easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // libcurl gives -1 when the length is unknown; the length is then left unset.
  if (length >= 0) head.length = static_cast<std::uint64_t>(length);
  return head;
}

Head answer_head(const Transfer& t) {
  Head head = read_head(t.lib, t.curl);
  head.content_disposition = t.disposition;
  head.etag = safe_validator(t.etag);
  head.last_modified = safe_validator(t.last_modified);
  // A range is read only from a 206 answer.
  if (head.status == 206) {
    if (const auto range = parse_content_range(t.content_range)) {
      head.range_start = range->start;
      head.full_length = range->full_length;
    }
  }
  return head;
}

bool ok_status(long status) { return status >= 200 && status <= 299; }

// Headers of every answer pass here, those of followed redirects included; the blank line
// that ends the final one is where the answer counts as received.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  t.last_byte = Clock::now();
  const std::string_view line(data, n);
  // A status line starts a new answer, as after a followed redirect, so no header of the earlier
  // answer carries over.
  if (line.starts_with("HTTP/")) {
    t.redirecting = false;
    t.disposition.clear();
    t.etag.clear();
    t.last_modified.clear();
    t.content_range.clear();
  }
  if (header_is(line, "location")) t.redirecting = true;
  if (header_is(line, "content-disposition")) t.disposition = header_value(line, "content-disposition");
  if (header_is(line, "etag")) t.etag = header_value(line, "etag");
  if (header_is(line, "last-modified")) t.last_modified = header_value(line, "last-modified");
  if (header_is(line, "content-range")) t.content_range = header_value(line, "content-range");
  // Every line but the blank one that ends an answer is simply accepted.
  if (line != "\r\n" && line != "\n") return n;

  Head head = answer_head(t);
  // Interim 1xx answers and redirects that will be followed are passed over; a 3xx without
  // Location is final, so it fails the status check below.
  if (head.status < 200 || (head.status / 100 == 3 && t.redirecting)) return n;
  t.head = head;
  if (!ok_status(head.status)) {
    t.error = status_failure(head.status, t.request.url);
    // Taking fewer bytes than given makes libcurl abort; t.error keeps the reason.
    return 0;
  }
  if (t.request.on_head) {
    if (auto refused = t.request.on_head(head)) {
      t.error = Error{Failure::sink, std::move(*refused), true};
      return 0;
    }
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  t.last_byte = Clock::now();
  // A sink that returns a reason stops the transfer, and the chunk is not counted.
  if (auto refused = t.sink(std::string_view(data, n))) {
    t.error = Error{Failure::sink, std::move(*refused), true};
    return CURL_WRITEFUNC_ERROR;
  }
  t.received += n;
  // The total is given only when the answer stated a length.
  if (t.progress) t.progress(t.received, t.head ? t.head->length : std::nullopt);
  if (!t.body_started) t.body_started = t.last_byte;
  pace(t.request, t.received, *t.body_started);
  // Refreshed again after pacing, so time spent held back is not taken for a stall.
  t.last_byte = Clock::now();
  return n;
}

// libcurl calls this at least once a second, also while nothing arrives.
int on_tick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  // Checked at each tick, so a cancel takes effect within about a second even when no data arrive.
  if (t.request.cancel && t.request.cancel->load()) {
    t.error = cancelled_failure(t.request, t.head.has_value());
    return 1;
  }
  const auto now = Clock::now();
  // For example, a 30-second stall_timeout ends the transfer at the first tick coming 30 seconds
  // after the last header or body callback.
  if (now - t.last_byte >= t.request.stall_timeout) {
    t.error = stalled_failure(t.request, t.head.has_value());
    return 1;
  }
  if (t.request.time_limit && now - t.started >= *t.request.time_limit) {
    t.error = over_time_failure(t.request, t.head.has_value());
    return 1;
  }
  return 0;
}

}  // namespace

std::expected<Head, Error> get(const Request& request, const Sink& sink, const Progress& progress) {
  // The address is checked before libcurl is even loaded.
  if (auto refused = refuse_address(request.url)) return std::unexpected(*refused);
  const auto& loaded = curl();
  if (!loaded) return std::unexpected(Error{Failure::request, loaded.error()});
  const Curl& lib = *loaded;

  CURL* curl = lib.easy_init();
  if (!curl) return std::unexpected(Error{Failure::request, no_client});
  Transfer t(lib, request, sink, progress, curl);
  char error_buffer[CURL_ERROR_SIZE] = {};

  lib.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  if (request.delete_method) lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects from an https address may go only to https; from http either is allowed.
  lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, is_https(request.url) ? "https" : "http,https");
  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // No signals are used for timeouts, which matters when downloads run on several threads.
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  lib.easy_setopt(curl, CURLOPT_BUFFERSIZE, request.max_bytes_per_second ? limited_chunk_bytes : chunk_bytes);
  lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  lib.easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_tick);
  lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  const std::string range = request.resume_from ? std::to_string(*request.resume_from) + "-" : std::string();
  // Asks for the bytes from resume_from to the end: 1000 gives the range 1000-.
  if (request.resume_from) lib.easy_setopt(curl, CURLOPT_RANGE, range.c_str());
  curl_slist* headers = nullptr;
  // With a usable validator, the server is asked to send the whole file instead when it has
  // changed since.
  if (request.resume_from && !safe_validator(request.if_range).empty())
    headers = lib.slist_append(headers, ("If-Range: " + request.if_range).c_str());
  if (!request.json_body.empty()) {
    headers = lib.slist_append(headers, "Content-Type: application/json");
    lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body.size()));
    lib.easy_setopt(curl, CURLOPT_POSTFIELDS, request.json_body.data());
    // The JSON is sent as the request body, and following redirects is turned off.
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  }
  if (headers) lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  const CURLcode rc = lib.easy_perform(curl);
  // When the header callback formed no Head, it is read from the handle now.
  if (rc == CURLE_OK && !t.head) t.head = answer_head(t);
  // The handle is cleaned up before the header list it points to is freed.
  lib.easy_cleanup(curl);
  if (headers) lib.slist_free_all(headers);

  // A callback's reason is returned first, ahead of libcurl's code.
  if (t.error) return std::unexpected(std::move(*t.error));
  if (rc != CURLE_OK) {
    // A failure after the answer arrived counts as a body failure.
    const bool answered = t.head.has_value();
    return std::unexpected(Error{answered ? Failure::body : Failure::request,
                                 error_buffer[0] ? std::string(error_buffer) : lib.easy_strerror(rc), answered});
  }
  // The status is checked again for a Head formed after the transfer.
  if (!ok_status(t.head->status)) return std::unexpected(status_failure(t.head->status, request.url));
  return *t.head;
}

}  // namespace quorix::platform::http
