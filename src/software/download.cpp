#include "software/download.hpp"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "base/log.hpp"
#include "platform/http.hpp"
#include "platform/partial_file.hpp"
#include "settings/downloads.hpp"
#include "software/cancellation.hpp"
#include "software/install_events.hpp"
#include "software/install_messages.hpp"
#include "software/partial_download.hpp"

namespace quorix::software {

namespace fs = std::filesystem;
namespace http = platform::http;

namespace {

// A venue's line drops now and then: a few tries, further and further apart, before the
// install fails.
constexpr int max_retries = 3;
constexpr std::chrono::milliseconds default_first_wait{1000};

// QUORIX_DOWNLOAD_RETRY_MS shortens the first wait for tests; the later ones keep doubling.
std::chrono::milliseconds first_wait() {
  const char* text = std::getenv("QUORIX_DOWNLOAD_RETRY_MS");
  if (!text) return default_first_wait;
  const std::string_view value(text);
  long long ms = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
  if (ec != std::errc() || end != value.data() + value.size() || ms < 0) return default_first_wait;
  return std::chrono::milliseconds(ms);
}

std::expected<void, std::string> report(const std::string& id, std::string message) {
  send_install_event(id, "error", message);
  return std::unexpected(std::move(message));
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// A weak ETag may not be sent in If-Range; the date then serves, if there is one.
std::string validator_of(const http::Head& head) {
  if (!head.etag.empty() && !head.etag.starts_with("W/")) return head.etag;
  return head.last_modified;
}

// One download to a partial file that outlives its attempts.
class Resumable {
 public:
  Resumable(std::string id, std::string url, fs::path destination, platform::PartialFile file,
            const std::atomic<bool>* cancel)
      : id_(std::move(id)),
        url_(std::move(url)),
        destination_(std::move(destination)),
        file_(std::move(file)),
        cancel_(cancel) {
    const auto record = read_partial_record(record_path(destination_));
    if (record && record->url == url_ && !record->validator.empty() && file_.size() > 0 &&
        (record->size == 0 || file_.size() < record->size)) {
      validator_ = record->validator;
      total_ = record->size;
    }
  }

  bool resuming() const { return !validator_.empty() && file_.size() > 0; }
  bool range_refused() const { return range_refused_; }
  bool no_room() const { return no_room_; }
  std::optional<std::string> start_over() {
    range_refused_ = false;
    validator_.clear();
    remove_quietly(record_path(destination_));
    if (auto emptied = file_.restart(); !emptied) return emptied.error();
    return std::nullopt;
  }

  std::expected<http::Head, http::Error> attempt() {
    http::Request request(url_);
    request.cancel = cancel_;
    if (resuming()) {
      request.resume_from = file_.size();
      request.if_range = validator_;
    }
    if (const auto limit = settings::read_download_settings().limit_kib_per_second; limit > 0)
      request.max_bytes_per_second = static_cast<std::uint64_t>(limit) * 1024;
    request.on_head = [this](const http::Head& head) { return take_head(head); };
    return http::get(
        request,
        [this](std::string_view chunk) -> std::optional<std::string> {
          if (auto w = file_.append(chunk); !w) return w.error();
          return std::nullopt;
        },
        [this](std::uint64_t, std::optional<std::uint64_t>) { send_download_progress(id_, file_.size(), total_); });
  }

  // The file is whole: it takes the destination's name and its record goes.
  std::expected<void, std::string> finish(bool executable) {
    remove_quietly(record_path(destination_));
    return file_.keep_as(destination_, executable);
  }

  // Nothing to resume from without a validator: the partial file would only take room.
  void abandon_if_useless() {
    if (validator_.empty()) abandon();
  }

  void abandon() {
    remove_quietly(partial_path(destination_));
    remove_quietly(record_path(destination_));
  }

  std::uint64_t size() const { return file_.size(); }

 private:
  // The rest of the file, or the whole file again (a server without ranges, or a file that
  // changed since the first part came); the record then describes what is now received.
  std::optional<std::string> take_head(const http::Head& head) {
    const bool rest = head.status == 206 && resuming() && head.range_start == file_.size();
    if (rest) {
      total_ = head.full_length.value_or(head.length ? file_.size() + *head.length : total_);
      return check_room();
    }
    if (head.status == 206) {
      range_refused_ = true;
      return messages::unexpected_range + url_;
    }
    if (auto failed = start_over()) return failed;
    total_ = head.length.value_or(0);
    if (auto refused = check_room()) return refused;
    validator_ = validator_of(head);
    if (validator_.empty()) return std::nullopt;
    if (auto kept = write_partial_record(record_path(destination_), {url_, validator_, total_}); !kept) {
      log::line("reprise impossible pour " + url_ + " : " + kept.error());
      validator_.clear();
    }
    return std::nullopt;
  }

  // The rest of the archive, and as much again for what it unpacks to: the unpacked size
  // is only known once the archive is here.
  std::optional<std::string> check_room() {
    if (total_ == 0) return std::nullopt;
    std::error_code ec;
    const auto space = fs::space(destination_.parent_path(), ec);
    if (ec) return std::nullopt;
    const std::uint64_t needed = total_ - std::min(total_, file_.size()) + total_;
    if (needed <= space.available) return std::nullopt;
    no_room_ = true;
    return messages::no_room_download + std::to_string(needed) + messages::no_room_free +
           std::to_string(space.available) + messages::no_room_end;
  }

  std::string id_, url_;
  fs::path destination_;
  platform::PartialFile file_;
  const std::atomic<bool>* cancel_;
  std::string validator_;
  std::uint64_t total_ = 0;
  bool range_refused_ = false;
  bool no_room_ = false;
};

// One download at a time writes a given partial file in this process.
class PartialClaim {
 public:
  explicit PartialClaim(fs::path path) : path_(std::move(path)) {}
  PartialClaim(PartialClaim&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PartialClaim(const PartialClaim&) = delete;
  ~PartialClaim() {
    if (path_.empty()) return;
    std::lock_guard lock(mutex());
    claimed().erase(path_);
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::set<fs::path>& claimed() {
    static std::set<fs::path> paths;
    return paths;
  }

 private:
  fs::path path_;
};

std::optional<PartialClaim> claim_partial(const fs::path& path) {
  std::lock_guard lock(PartialClaim::mutex());
  if (!PartialClaim::claimed().insert(path).second) return std::nullopt;
  return PartialClaim(path);
}

}  // namespace

bool downloads_available() { return true; }

std::expected<void, std::string> download_file(const std::string& id, const std::string& url,
                                               const fs::path& destination, bool executable,
                                               const std::atomic<bool>* cancel) {
  const auto claim = claim_partial(partial_path(destination));
  if (!claim) return std::unexpected(messages::already_downloading + destination.filename().string());
  auto file = platform::PartialFile::open(partial_path(destination));
  if (!file) return std::unexpected(file.error());
  Resumable download(id, url, destination, std::move(*file), cancel);
  if (!download.resuming() && download.size() > 0) {
    if (auto failed = download.start_over()) return std::unexpected(*failed);
  }

  auto wait = first_wait();
  bool answered_before = false;
  for (int attempt = 0;; ++attempt) {
    const bool resumed = download.resuming();
    auto got = download.attempt();
    if (got) break;
    const auto& error = got.error();
    // A cancel is the operator's choice, not a failure to recover from: nothing stays.
    if (error.failure == http::Failure::cancelled) {
      download.abandon();
      return install_cancelled(id);
    }
    answered_before = answered_before || error.answered;
    // The part asked for is not what came, or the file no longer has it (it shrank, or it
    // is already whole): the whole file again.
    const bool bad_range =
        download.range_refused() || (resumed && error.failure == http::Failure::status && error.status == 416);
    const bool dropped =
        error.failure == http::Failure::body || (answered_before && error.failure == http::Failure::request);
    if (attempt < max_retries && (bad_range || dropped)) {
      if (bad_range) {
        if (auto failed = download.start_over()) return std::unexpected(*failed);
      } else {
        std::this_thread::sleep_for(wait);
        wait *= 2;
      }
      continue;
    }
    download.abandon_if_useless();
    if (download.no_room()) return report(id, error.message);
    // Failing before the answer is a failed request; after it, an interrupted body.
    if (error.failure == http::Failure::status || !answered_before) return report(id, error.message);
    return std::unexpected(error.message);
  }
  if (download.size() == 0) {
    remove_quietly(partial_path(destination));
    remove_quietly(record_path(destination));
    return report(id, messages::empty_download);
  }
  return download.finish(executable);
}

}  // namespace quorix::software
