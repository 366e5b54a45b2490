#include "software/download.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "core/files.hpp"
#include "software/install_events.hpp"

namespace quorix::software {

namespace {

constexpr long chunk_bytes = 256 * 1024;

struct Transfer {
  Transfer(const std::string& i, const std::filesystem::path& d, CURL* c) : id(i), destination(d), curl(c) {}
  const std::string& id;
  const std::filesystem::path& destination;
  CURL* curl;
  int fd = -1;
  bool started = false;
  long status = 0;
  std::uint64_t total = 0;
  std::uint64_t downloaded = 0;
  std::optional<std::string> local_error;  // file errors: reported without an event
  bool bad_status = false;
};

bool open_destination(Transfer& t) {
  t.fd = ::open(t.destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (t.fd < 0) {
    t.local_error = files::system_error_text(errno);
    return false;
  }
  return true;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!t.started) {
    t.started = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
    if (t.status < 200 || t.status > 299) {
      t.bad_status = true;
      return CURL_WRITEFUNC_ERROR;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t.total = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    if (!open_destination(t)) return CURL_WRITEFUNC_ERROR;
  }
  size_t off = 0;
  while (off < n) {
    ssize_t w = ::write(t.fd, data + off, n - off);
    if (w < 0) {
      if (errno == EINTR) continue;
      t.local_error = files::system_error_text(errno);
      return CURL_WRITEFUNC_ERROR;
    }
    off += static_cast<size_t>(w);
  }
  t.downloaded += n;
  send_download_progress(t.id, t.downloaded, t.total);
  return n;
}

std::expected<void, std::string> report(const std::string& id, std::string message) {
  send_install_event(id, "error", message);
  return std::unexpected(std::move(message));
}

}  // namespace

bool downloads_available() { return true; }

std::string reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

std::expected<void, std::string> download_file(const std::string& id, const std::string& url,
                                               const std::filesystem::path& destination) {
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CURL* curl = curl_easy_init();
  if (!curl) return report(id, "impossible de créer le client HTTP");
  Transfer t(id, destination, curl);
  char error_buffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, chunk_bytes);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);

  CURLcode rc = curl_easy_perform(curl);
  if (!t.started) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
  curl_easy_cleanup(curl);

  auto close_file = [&] {
    if (t.fd >= 0) ::close(t.fd);
    t.fd = -1;
  };

  if (t.local_error) {
    close_file();
    return std::unexpected(*t.local_error);
  }
  if (t.bad_status || (rc == CURLE_OK && (t.status < 200 || t.status > 299))) {
    close_file();
    std::string phrase = reason_phrase(t.status);
    return report(id, "Erreur HTTP " + std::to_string(t.status) + (phrase.empty() ? "" : " " + phrase) + " pour " + url);
  }
  if (rc != CURLE_OK) {
    std::string message = error_buffer[0] ? error_buffer : curl_easy_strerror(rc);
    close_file();
    // Failing before any byte of the answer is a failed request; later, an interrupted body.
    if (!t.started) return report(id, message);
    return std::unexpected(message);
  }
  if (!t.started && !open_destination(t)) return std::unexpected(*t.local_error);
  close_file();

  std::error_code ec;
  auto size = std::filesystem::file_size(destination, ec);
  if (ec || size == 0) return report(id, "Fichier téléchargé vide");
  return {};
}

}  // namespace quorix::software
