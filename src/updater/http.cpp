/*
 * Two GETs built on platform::http::get. Each passes a chunk callback that stops the transfer by
 * returning an error text. get_text gathers the body in memory under a size cap and a 60 s limit.
 * download streams each chunk into an already open descriptor with no size or time cap set here,
 * and leaves closing it to the caller.
 */
#include "updater/http.hpp"

#include "platform/descriptor.hpp"
#include "platform/http.hpp"

namespace quorix::updater::http {

namespace {

// The manifest is small: a host that dribbles it out is given up after this.
constexpr std::chrono::seconds manifest_time_limit{60};

}  // namespace

std::expected<std::string, std::string> get_text(const std::string& url, std::size_t max_bytes) {
  std::string body;
  platform::http::Request request(url);
  request.time_limit = manifest_time_limit;
  auto got = platform::http::get(request, [&](std::string_view chunk) -> std::optional<std::string> {
    // The test runs before appending, so the body never exceeds max_bytes. For example, with a cap
    // of 1048576, 1048000 bytes held and a 1000-byte chunk, the transfer stops.
    if (body.size() + chunk.size() > max_bytes)
      return "Réponse trop longue (plus de " + std::to_string(max_bytes) + " octets) pour " + url;
    body.append(chunk);
    return std::nullopt;
  });
  // This carries either the transport failure or the text one of the callbacks returned.
  if (!got) return std::unexpected(std::move(got.error().message));
  return body;
}

std::expected<void, std::string> download(const std::string& url, int fd, const Progress& progress) {
  auto got = platform::http::get(
      platform::http::Request(url),
      [&](std::string_view chunk) -> std::optional<std::string> {
        // A failed write stops the transfer; the descriptor stays open for the caller to close.
        if (auto written = platform::write_all(fd, chunk); !written)
          return "Impossible d'écrire le téléchargement : " + written.error();
        return std::nullopt;
      },
      progress);
  if (!got) return std::unexpected(std::move(got.error().message));
  return {};
}

}  // namespace quorix::updater::http
