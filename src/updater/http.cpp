#include "updater/http.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>

#include "core/files.hpp"
#include "software/download.hpp"
#include "updater/messages.hpp"

namespace quorix::updater::http {

namespace {

constexpr long chunk_bytes = 256 * 1024;
constexpr long connect_timeout_s = 30;
// A transfer slower than 1 byte/s for this long is given up.
constexpr long stall_timeout_s = 60;
constexpr long manifest_timeout_s = 60;

struct Transfer {
  CURL* curl = nullptr;
  std::function<std::optional<std::string>(const char*, size_t, std::optional<std::uint64_t>)> sink;
  bool started = false;
  long status = 0;
  std::optional<std::uint64_t> total;
  std::optional<std::string> sink_error;
};

bool ok_status(long status) { return status >= 200 && status <= 299; }

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!t.started) {
    t.started = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
    if (!ok_status(t.status)) return CURL_WRITEFUNC_ERROR;
    curl_off_t length = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) t.total = static_cast<std::uint64_t>(length);
  }
  if (auto err = t.sink(data, n, t.total)) {
    t.sink_error = std::move(*err);
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

std::expected<void, std::string> perform(const std::string& url, Transfer& t, long total_timeout_s) {
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CURL* curl = curl_easy_init();
  if (!curl) return std::unexpected(messages::http_client);
  t.curl = curl;
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout_s);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall_timeout_s);
  if (total_timeout_s > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, total_timeout_s);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, chunk_bytes);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);

  const CURLcode rc = curl_easy_perform(curl);
  if (!t.started) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
  curl_easy_cleanup(curl);

  if (t.sink_error) return std::unexpected(*t.sink_error);
  if (t.status != 0 && !ok_status(t.status)) {
    const std::string phrase = software::reason_phrase(t.status);
    return std::unexpected("Erreur HTTP " + std::to_string(t.status) + (phrase.empty() ? "" : " " + phrase) +
                           " pour " + url);
  }
  if (rc != CURLE_OK) return std::unexpected(error_buffer[0] ? std::string(error_buffer) : curl_easy_strerror(rc));
  return {};
}

}  // namespace

std::expected<std::string, std::string> get_text(const std::string& url, std::size_t max_bytes) {
  std::string body;
  Transfer t;
  t.sink = [&](const char* data, size_t n, std::optional<std::uint64_t>) -> std::optional<std::string> {
    if (body.size() + n > max_bytes)
      return "Réponse trop longue (plus de " + std::to_string(max_bytes) + " octets) pour " + url;
    body.append(data, n);
    return std::nullopt;
  };
  if (auto r = perform(url, t, manifest_timeout_s); !r) return std::unexpected(r.error());
  return body;
}

std::expected<void, std::string> download(const std::string& url, int fd, const Progress& progress) {
  std::uint64_t downloaded = 0;
  Transfer t;
  t.sink = [&](const char* data, size_t n, std::optional<std::uint64_t> total) -> std::optional<std::string> {
    size_t off = 0;
    while (off < n) {
      const ssize_t w = ::write(fd, data + off, n - off);
      if (w < 0) {
        if (errno == EINTR) continue;
        return "Impossible d'écrire le téléchargement : " + files::system_error_text(errno);
      }
      off += static_cast<size_t>(w);
    }
    downloaded += n;
    if (progress) progress(downloaded, total);
    return std::nullopt;
  };
  return perform(url, t, 0);
}

}  // namespace quorix::updater::http
