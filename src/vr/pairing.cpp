/*
 * Pairs a new tracker through the runtime's mailbox. start_tracker_pairing opens its own mailbox,
 * asks the lighthouse driver for its dongles, and starts a detached thread on the first free one.
 * That thread re-sends the start request every five pairing seconds for about 120 of them, then
 * sends a stop request and closes the mailbox. All of them share the atomic pairing flag: the
 * winning start sets it, and stop_tracker_pairing or the thread's end clears it. Every mailbox
 * call runs through with_mailbox, under the connection lock.
 */
#include "vr/pairing.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <thread>
#include <vector>

#include "base/bounded_json.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "core/env.hpp"
#include "vr/connection.hpp"
#include "vr/messages.hpp"

namespace quorix::vr {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* own_mailbox = "quorix_pairing";
constexpr const char* driver_mailbox = "lighthouse_pairing";
constexpr std::uint32_t read_buffer = 16384;
constexpr auto discovery_limit = std::chrono::seconds(2);
constexpr auto discovery_step = std::chrono::milliseconds(50);
// Half the timeoutSeconds of 10 sent in each start request.
constexpr int rearm_seconds = 5;
// The loop runs while at most 119 whole pairing seconds have passed. It sends at 0, 5, …, 115, 24
// times in all, and the wait after the last send ends at 120.
constexpr long last_second = 119;
// The thread checks the flag ten times per pairing second, so a stop is seen within about a tenth
// of one.
constexpr int steps_per_second = 10;

std::atomic<bool> pairing{false};

std::string discovery_message() {
  return std::string(R"({"type":"discover_dongles","returnAddress":")") + own_mailbox + R"("})";
}
std::string start_message(const std::string& dongle) {
  return std::string(R"({"type":"start_pairing","returnAddress":")") + own_mailbox + R"(","serial":")" + dongle +
         R"(","timeoutSeconds":10})";
}
std::string stop_message(const std::string& dongle) {
  return std::string(R"({"type":"stop_pairing","returnAddress":")") + own_mailbox + R"(","serial":")" + dongle +
         R"("})";
}

// Runs `body` with the mailbox interface under the connection lock; the lookup's error else.
template <class Body>
std::expected<void, std::string> with_mailbox(Body body) {
  std::expected<void, std::string> out;
  with_connection([&](Connection& c) {
    auto mailbox = find_interface<api::Mailbox>(c);
    if (!mailbox)
      out = std::unexpected(mailbox.error());
    else
      out = body(**mailbox);
  });
  return out;
}

void close_mailbox(std::uint64_t handle) {
  (void)with_mailbox([&](api::Mailbox& m) -> std::expected<void, std::string> {
    m.close(handle);
    return {};
  });
}

std::optional<std::string> read_message(std::uint64_t handle) {
  std::optional<std::string> out;
  (void)with_mailbox([&](api::Mailbox& m) -> std::expected<void, std::string> {
    std::vector<char> buffer(read_buffer, '\0');
    std::uint32_t needed = 0;
    if (m.read(handle, buffer.data(), read_buffer, &needed) == 0 && needed > 0 && needed <= read_buffer)
      out = std::string(buffer.data(), needed - 1);
    return {};
  });
  return out;
}

struct Discovery {
  bool listed_any = false;
  std::optional<std::string> free_dongle;
};

std::optional<Discovery> parse_reply(const std::string& text) {
  const json reply = bounded_json::parse_or_discarded(text::trimmed(text::utf8_lossy(text)), bounded_json::peer_answer);
  if (!reply.is_object() || reply.value("type", json()) != "discover_dongles_response") return std::nullopt;
  Discovery d;
  const json dongles = reply.value("dongles", json::array());
  // A missing or non-array dongles list is a reply with nothing listed, which ends discovery as
  // no_dongle.
  if (!dongles.is_array()) return d;
  d.listed_any = !dongles.empty();
  for (const auto& dongle : dongles) {
    if (!dongle.is_object() || !dongle.contains("serial") || !dongle["serial"].is_string()) continue;
    // A dongle without connectedSerial counts as free, like one whose partner is an empty string;
    // a non-string partner counts as taken.
    const json partner = dongle.value("connectedSerial", json(""));
    if (partner.is_string() && partner.get<std::string>().empty()) {
      d.free_dongle = dongle["serial"].get<std::string>();
      break;
    }
  }
  return d;
}

void keep_pairing(std::uint64_t handle, std::string dongle) {
  const auto second = pairing_second();
  const auto started = Clock::now();
  // Elapsed time in whole pairing seconds; with QUORIX_PAIRING_SECOND_MS=10 the whole run lasts
  // about 1.2 s.
  const auto whole_seconds = [&] { return (Clock::now() - started) / second; };
  auto armed_at = started;
  while (pairing.load() && whole_seconds() <= last_second) {
    auto sent = with_mailbox([&](api::Mailbox& m) -> std::expected<void, std::string> {
      (void)m.send(handle, driver_mailbox, start_message(dongle).c_str());
      return {};
    });
    // If the mailbox interface can no longer be found, re-arming stops, but the stop request below
    // is still tried.
    if (!sent) break;
    // Each re-arm is due 5 s after the previous one, however long the steps slept.
    armed_at += rearm_seconds * second;
    while (pairing.load() && Clock::now() < armed_at)
      std::this_thread::sleep_for(std::min<Clock::duration>(second / steps_per_second, armed_at - Clock::now()));
  }
  (void)with_mailbox([&](api::Mailbox& m) -> std::expected<void, std::string> {
    (void)m.send(handle, driver_mailbox, stop_message(dongle).c_str());
    m.close(handle);
    return {};
  });
  // Cleared last, so until the stop request is sent and the handle closed, a new start answers as
  // already running.
  pairing.store(false);
}

}  // namespace

std::chrono::milliseconds pairing_second() {
  const auto text = env::get("QUORIX_PAIRING_SECOND_MS");
  long value = 0;
  // Values outside 1 to 1000 ms, or text that does not begin with a number, fall back to one real
  // second.
  if (text && std::from_chars(text->data(), text->data() + text->size(), value).ec == std::errc() && value > 0 &&
      value <= 1000)
    return std::chrono::milliseconds(value);
  return std::chrono::seconds(1);
}

std::expected<std::string, std::string> start_tracker_pairing() {
  if (auto opened = open_connection(); !opened) return std::unexpected(opened.error());
  if (pairing.load()) return std::string(messages::pairing_running);
  std::uint64_t handle = 0;
  auto discovered = with_mailbox([&](api::Mailbox& m) -> std::expected<void, std::string> {
    if (auto e = m.open(own_mailbox, &handle); e != 0)
      return std::unexpected(messages::mailbox_open + std::to_string(e) + ")");
    if (auto e = m.send(handle, driver_mailbox, discovery_message().c_str()); e != 0) {
      m.close(handle);
      return std::unexpected(messages::mailbox_send + std::to_string(e) + ")");
    }
    return {};
  });
  if (!discovered) return std::unexpected(discovered.error());
  const auto sent_at = Clock::now();
  // duration_cast truncates, so at 2.9 s the count is still 2 and polling goes on; polling ends
  // once 3 s have passed.
  while (std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - sent_at) <= discovery_limit) {
    if (auto text = read_message(handle)) {
      if (auto reply = parse_reply(*text)) {
        if (reply->free_dongle) {
          // Only one caller wins the flag; a racing second start answers as a repeated one.
          if (pairing.exchange(true)) {
            close_mailbox(handle);
            return std::string(messages::pairing_running);
          }
          // The thread now owns the handle and closes it when it ends, so this function does not
          // close it.
          std::thread(keep_pairing, handle, *reply->free_dongle).detach();
          return *reply->free_dongle;
        }
        close_mailbox(handle);
        if (reply->listed_any) return std::unexpected(messages::no_free_dongle);
        return std::unexpected(messages::no_dongle);
      }
    }
    std::this_thread::sleep_for(discovery_step);
  }
  close_mailbox(handle);
  return std::unexpected(messages::no_dongle);
}

void stop_tracker_pairing() { pairing.store(false); }

bool is_tracker_pairing() { return pairing.load(); }

}  // namespace quorix::vr
