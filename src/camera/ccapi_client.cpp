/*
 * Talks HTTP to a camera's CCAPI: probe reads the root listing for the offered versions, poll
 * fetches the event stream and returns the added contents, and download streams a picture into a
 * temporary file in the target folder before giving it a free name. Every request turns off
 * redirects and carries the camera's cancel flag; fetch caps bodies held in memory, and Landing
 * caps picture size. Failures are turned into operator texts from the Wi-Fi messages.
 */
#include "camera/ccapi_client.hpp"

#include <chrono>

#include "base/files.hpp"
#include "camera/ccapi_json.hpp"
#include "camera/wifi_messages.hpp"
#include "camera/wifi_names.hpp"
#include "platform/http.hpp"
#include "platform/private_files.hpp"

namespace quorix::camera::ccapi {

namespace http = platform::http;
namespace messages = wifi::messages;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds probe_time{3000};
constexpr milliseconds poll_time{35'000};
constexpr milliseconds download_time{120'000};
constexpr milliseconds download_stall{10'000};
constexpr const char* temporary_prefix = ".quorix-photo-";

http::Request camera_request(const std::string& url, milliseconds limit, const std::atomic<bool>* cancel,
                             milliseconds stall) {
  http::Request r(url);
  // The connect timeout never exceeds three seconds, nor the whole time limit.
  r.connect_timeout = std::min(limit, milliseconds{3000});
  r.stall_timeout = stall;
  r.time_limit = limit;
  // With redirects off, a camera's answer can never send the request to another address.
  r.max_redirects = 0;
  r.cancel = cancel;
  return r;
}

http::Request camera_request(const std::string& url, milliseconds limit, const std::atomic<bool>* cancel) {
  // Here the stall window equals the whole limit, so only downloads use a shorter stall window.
  return camera_request(url, limit, cancel, limit);
}

// The whole body, or the failure (a body past `limit` bytes is one).
std::expected<std::string, http::Error> fetch(const http::Request& request, std::size_t limit) {
  std::string body;
  const auto head = http::get(request, [&](std::string_view chunk) -> std::optional<std::string> {
    // body never grows past limit, so the subtraction cannot underflow; e.g. limit 100, body 90,
    // chunk 20: 20 > 10 gives "too large".
    if (chunk.size() > limit - body.size()) return std::string("too large");
    body.append(chunk);
    return std::nullopt;
  });
  if (!head) return std::unexpected(head.error());
  return body;
}

bool answered_with(const std::expected<std::string, http::Error>& got, long status) {
  // True only for an HTTP status failure with exactly this code; a success or any other failure
  // gives false.
  return !got && got.error().failure == http::Failure::status && got.error().status == status;
}

bool on_camera(const Camera& camera, const std::string& url) {
  const std::string base = origin(camera.ip, camera.port) + "/";
  return url.size() > base.size() && url.compare(0, base.size(), base) == 0;
}

// A path the camera's origin can take as is: "/" then visible ASCII, no second "/" first
// (that would name another host) and no backslash (which some parsers read as "/").
bool plain_path(const std::string& entry) {
  // E.g. "/DCIM/100CANON/IMG_0001.JPG" passes; "/" alone and "//host/x" fail.
  if (entry.size() < 2 || entry[0] != '/' || entry[1] == '/') return false;
  for (char c : entry)
    if (c <= 0x20 || c >= 0x7F || c == '\\') return false;
  return true;
}

std::string failure_text(const http::Error& e, const std::string& url) {
  switch (e.failure) {
    // A sink failure already carries a complete text, such as Landing's, so it is shown as is.
    case http::Failure::sink: return e.message;
    case http::Failure::status: {
      const std::string phrase = http::reason_phrase(e.status);
      // E.g. status 404 with the phrase "Not Found" gives status_failed + "404 Not Found pour " +
      // the URL; with no known phrase only the number is shown.
      return messages::status_failed + std::to_string(e.status) + (phrase.empty() ? "" : " " + phrase) + " pour " + url;
    }
    // A failure after the camera began answering is a read failure; one before any answer names
    // the URL that could not be fetched.
    default: return e.answered ? messages::read_failed + e.message : messages::get_failed + url + " : " + e.message;
  }
}

// The picture's bytes on their way to the folder, in a file nobody else has named.
class Landing {
 public:
  explicit Landing(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::optional<std::string> write(std::string_view chunk) {
    if (auto refused = open()) return refused;
    // The same underflow-free test as fetch, capped at max_picture_bytes over the whole picture.
    if (chunk.size() > max_picture_bytes - size_) return messages::read_failed + std::string(messages::too_large);
    if (auto written = file_->write(chunk); !written)
      return messages::write_failed + file_->path().string() + " : " + written.error();
    size_ += chunk.size();
    return std::nullopt;
  }

  std::expected<Saved, std::string> place(const std::string& name) {
    // Opening here means an empty body, which never called write, still becomes a saved, empty
    // file.
    if (auto refused = open()) return std::unexpected(*refused);
    // Tries the name itself, then numbered_name 1 to max_name_number; a taken name moves on to the
    // next, and an error stops the search.
    for (int n = 0; n <= wifi::max_name_number; ++n) {
      const std::string candidate = n == 0 ? name : wifi::numbered_name(name, n);
      const auto target = folder_ / candidate;
      const auto placed = file_->keep_if_free(target);
      if (!placed) return std::unexpected(messages::write_failed + target.string() + " : " + placed.error());
      // Saved records the name actually used, its full path and the byte count.
      if (*placed) return Saved{candidate, target, size_};
    }
    return std::unexpected(messages::no_free_name + name + " dans " + folder_.string());
  }

 private:
  // Creates the folder and the file at the first byte, so that a camera that never answers
  // leaves nothing behind.
  std::optional<std::string> open() {
    // Later calls reuse the file already opened.
    if (file_) return std::nullopt;
    if (auto made = files::ensure_folder(folder_); !made)
      return messages::mkdir_failed + folder_.string() + " : " + made.error();
    auto file = platform::NewFile::create(folder_, temporary_prefix);
    if (!file) return messages::write_failed + folder_.string() + " : " + file.error();
    file_.emplace(std::move(*file));
    return std::nullopt;
  }

  std::filesystem::path folder_;
  std::optional<platform::NewFile> file_;  // removed when it goes without a name
  std::uint64_t size_ = 0;
};

}  // namespace

std::string origin(const std::string& ip, std::uint16_t port) { return "http://" + ip + ":" + std::to_string(port); }

std::optional<Offer> probe(const std::string& ip, std::uint16_t port, const std::atomic<bool>* cancel) {
  const std::string root = origin(ip, port) + "/ccapi";
  auto body = fetch(camera_request(root, probe_time, cancel), max_probe_bytes);
  // Only a 404 on "/ccapi" is retried, once, with a trailing slash.
  if (answered_with(body, 404)) body = fetch(camera_request(root + "/", probe_time, cancel), max_probe_bytes);
  if (!body) return std::nullopt;
  auto versions = probe_versions(*body);
  auto polling = polling_version(*body);
  // Unless both the versions and the polling version parse, the answer is not taken as a camera.
  if (!versions || !polling) return std::nullopt;
  return Offer{std::move(*versions), std::move(*polling)};
}

std::optional<std::vector<std::string>> poll(const Camera& camera) {
  const std::string resource = origin(camera.ip, camera.port) + "/ccapi/" + camera.polling_version + "/event/polling";
  const auto request = camera_request(resource + "?" + polling_query(camera.polling_version), poll_time, camera.cancel);
  auto body = fetch(request, max_poll_bytes);
  // On 503, sends a DELETE to the polling resource without the query, ignores its outcome, and
  // retries the poll once.
  if (answered_with(body, 503)) {
    http::Request reset = camera_request(resource, probe_time, camera.cancel);
    reset.delete_method = true;
    (void)fetch(reset, max_probe_bytes);
    body = fetch(request, max_poll_bytes);
  }
  if (!body) return std::nullopt;
  return added_contents(*body);
}

std::optional<std::string> content_url(const Camera& camera, const std::string& entry) {
  // A plain path is joined to the camera's origin; a full URL is kept only when it points at this
  // camera; anything else is refused.
  if (plain_path(entry)) return origin(camera.ip, camera.port) + entry;
  if (on_camera(camera, entry)) return entry;
  return std::nullopt;
}

std::expected<Saved, std::string> download(const Camera& camera, const std::string& entry,
                                           const std::filesystem::path& folder) {
  const auto address = content_url(camera, entry);
  if (!address) return std::unexpected(messages::foreign_address + entry);
  const std::string& url = *address;
  Landing landing(folder);
  const auto head = http::get(camera_request(url, download_time, camera.cancel, download_stall),
                              [&](std::string_view chunk) { return landing.write(chunk); });
  if (!head) return std::unexpected(failure_text(head.error(), url));
  // The file name comes from the Content-Disposition header, or the URL, through photo_name.
  return landing.place(wifi::photo_name(head->content_disposition, url));
}

}  // namespace quorix::camera::ccapi
