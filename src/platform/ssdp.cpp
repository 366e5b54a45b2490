/*
 * Searches for SSDP devices. A background thread resends the M-SEARCH every 2 s and reads
 * datagrams in 100 ms waits, so it sees a stop request quickly. Each accepted datagram is parsed
 * into a Response and queued for take(). parse_response accepts only a 200 status with a matching
 * ST and a printable LOCATION.
 */
#include "platform/ssdp.hpp"

#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "base/text.hpp"

namespace quorix::platform::ssdp {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// UPnP asks for a time-to-live of 2 on its multicast.
constexpr udp::Group search_group{{239, 255, 255, 250}, 1900, 2};
constexpr milliseconds receive_wait{100};
constexpr milliseconds search_every{2000};
constexpr int answer_within_seconds = 1;

bool printable(std::string_view s) {
  for (char c : s)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

class SocketSearch final : public Search {
 public:
  SocketSearch(std::unique_ptr<udp::MulticastSocket> socket, std::string target)
      : socket_(std::move(socket)), target_(std::move(target)), thread_([this](std::stop_token stop) { run(stop); }) {}

  std::vector<Response> take() override {
    std::lock_guard lock(mutex_);
    return std::exchange(answers_, {});
  }

 private:
  void run(std::stop_token stop) {
    const std::string request = search_request(target_, answer_within_seconds);
    Clock::time_point sent{};
    while (!stop.stop_requested()) {
      const auto now = Clock::now();
      if (now - sent >= search_every) {
        socket_->send_to_group(request);
        sent = now;
      }
      const auto datagram = socket_->receive(receive_wait);
      // Once 32 distinct answers are in, further datagrams are still received but dropped.
      if (!datagram || seen_.size() >= max_responses) continue;
      auto answer = parse_response(datagram->bytes, target_, datagram->source);
      // seen_ is keyed on the sender together with the location. A device repeating its answer to
      // each search is queued once, while the same sender with a new location counts again.
      if (!answer || !seen_.emplace(answer->source, answer->location).second) continue;
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(*answer));
    }
  }

  std::unique_ptr<udp::MulticastSocket> socket_;
  const std::string target_;
  std::set<std::pair<udp::Address, std::string>> seen_;  // touched only by the thread
  std::mutex mutex_;                                     // guards answers_
  std::vector<Response> answers_;
  std::jthread thread_;  // last: it starts once everything above exists, and stops first
};

}  // namespace

std::string search_request(std::string_view target, int wait_seconds) {
  return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: " +
         std::to_string(wait_seconds) + "\r\nST: " + std::string(target) + "\r\n\r\n";
}

std::optional<Response> parse_response(std::string_view datagram, std::string_view target, const udp::Address& source) {
  Response out{source, {}, {}};
  bool first = true, target_matches = false;
  while (!datagram.empty()) {
    const auto end = datagram.find('\n');
    const std::string_view line = text::trim(datagram.substr(0, end));
    // Lines end at each LF, and a last line without one is still read.
    datagram = end == std::string_view::npos ? std::string_view{} : datagram.substr(end + 1);
    if (first) {
      first = false;
      const auto space = line.find(' ');
      const std::string_view status = space == std::string_view::npos ? "" : text::trim(line.substr(space + 1));
      // "HTTP/1.1 200 OK" passes this check. "HTTP/1.1 404 Not Found", or a NOTIFY request line,
      // returns nothing.
      if (!line.starts_with("HTTP/1.") || !(status == "200" || status.starts_with("200 "))) return std::nullopt;
      continue;
    }
    // A blank line ends the headers, and anything after it is ignored.
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = text::trim(line.substr(0, colon)), value = text::trim(line.substr(colon + 1));
    // Only the last ST header decides: a later one with another value clears an earlier match.
    if (text::iequals_ascii(name, "ST")) target_matches = value == target;
    if (text::iequals_ascii(name, "LOCATION")) {
      // An oversized or unprintable LOCATION rejects the whole answer, while a bad USN is only
      // left out.
      if (value.size() > max_location_bytes || !printable(value)) return std::nullopt;
      out.location = value;
    }
    if (text::iequals_ascii(name, "USN") && value.size() <= max_location_bytes && printable(value)) out.usn = value;
  }
  if (first || !target_matches || out.location.empty()) return std::nullopt;
  return out;
}

std::expected<std::unique_ptr<Search>, std::string> Search::start(std::string target) {
  auto socket = udp::MulticastSocket::open(search_group, udp::MulticastSocket::Port::own);
  if (!socket) return std::unexpected(socket.error());
  return std::make_unique<SocketSearch>(std::move(*socket), std::move(target));
}

}  // namespace quorix::platform::ssdp
