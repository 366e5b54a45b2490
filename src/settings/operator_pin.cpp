/*
 * Keeps the operator PIN as a record scheme$iterations$salt$hash, sealed with the platform's data
 * protection in operator_pin.bin, next to a mark kept by the PIN store. stored() combines the two:
 * a mark without a readable, matching record still counts as a PIN that nothing matches.
 * Verifying, setting, replacing and the external-proof checks hold one process-wide mutex, and
 * checks against a record go through attempt, which reads the failure count from the store,
 * refuses while a wait is pending, and writes back each failure or the reset after a success.
 */
#include "settings/operator_pin.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <vector>

#include "base/text.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"
#include "platform/data_protection.hpp"
#include "platform/hmac.hpp"
#include "platform/random.hpp"
#include "settings/pin_hash.hpp"
#include "settings/pin_store.hpp"

namespace quorix::settings {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view scheme = "pbkdf2-sha256";
constexpr std::uint32_t iterations = 100'000;
// A record is only read from a sealed file, but its iteration count still decides how
// long a check runs.
constexpr std::uint32_t most_iterations = 2'000'000;

// Splits on every '$' and keeps empty fields: "a$$b" gives three fields, and a text without '$'
// gives one.
std::vector<std::string_view> fields(std::string_view record) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0;;) {
    const auto end = record.find('$', start);
    // When end is npos, end - start is still large enough for substr to take the rest of the text.
    out.push_back(record.substr(start, end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

fs::path pin_file() { return folders::data_folder() / "operator_pin.bin"; }

std::string hash_hex(std::string_view pin, std::string_view salt, std::uint32_t rounds) {
  const auto hash = pbkdf2_sha256(pin, salt, rounds);
  return text::to_hex(hash.data(), hash.size());
}

std::optional<std::string> read_record() {
  auto bytes = files::read(pin_file());
  if (!bytes) return std::nullopt;
  auto plain = platform::data_protection::unprotect(*bytes);
  // An empty unsealed record is treated like no file at all.
  if (!plain || plain->empty()) return std::nullopt;
  return *plain;
}

// One attempt at a time in this process; the count itself lives in the store.
std::mutex& attempt_lock() {
  static std::mutex m;
  return m;
}

std::string locked_text(std::chrono::seconds wait) { return pin_locked_message + std::to_string(wait.count()) + " s"; }

// The sealed record, and whether a PIN guards the kiosk: the record, or the mark that one
// was set (then nothing matches until the operator replaces it).
struct Stored {
  std::optional<std::string> record;
  bool required = false;
};

Stored stored() {
  Stored s{read_record(), pin_marker_set()};
  if (s.record && !s.required)
    (void)write_pin_marker(*s.record);  // a PIN set before the mark existed gets it now
  else if (s.record && !pin_marker_matches(*s.record))
    s.record.reset();
  // The mark alone or a record alone makes a PIN required.
  s.required = s.required || s.record.has_value();
  return s;
}

// One counted attempt against the stored record (none: nothing matches); the attempt
// lock is held. A wrong attempt that cannot be counted is refused with the store's text.
std::expected<bool, std::string> attempt(const std::optional<std::string>& record, std::string_view pin) {
  const auto now = PinAttempts::Clock::now();
  PinAttempts tries = read_pin_tries();
  // While blocked, even the right PIN is refused and nothing is counted.
  if (auto wait = tries.wait_at(now); wait.count() > 0) return std::unexpected(locked_text(wait));
  if (record && pin_matches(*record, pin)) {
    // A success clears the count only when there was one, sparing a write otherwise.
    if (tries.failures() > 0) (void)write_pin_tries(PinAttempts());
    return true;
  }
  tries.failed_at(now);
  // A failure that cannot be saved is returned as an error rather than false, so an uncounted
  // guess gets no answer.
  if (auto saved = write_pin_tries(tries); !saved) return std::unexpected(saved.error());
  return false;
}

std::expected<void, std::string> store_pin(const std::string& pin) {
  // Empty means removal: the file goes first, then the mark; a file already missing counts as
  // removed.
  if (pin.empty()) {
    std::error_code ec;
    fs::remove(pin_file(), ec);
    if (ec) return std::unexpected(ec.message());
    return remove_pin_marker();
  }
  if (auto made = files::ensure_folder(folders::data_folder()); !made) return made;
  const auto record = pin_record(pin);
  auto sealed = platform::data_protection::protect(record);
  if (!sealed) return std::unexpected(sealed.error());
  // The mark first: a PIN file never exists without it.
  if (auto marked = write_pin_marker(record); !marked) return marked;
  return files::write_atomic(pin_file(), *sealed);
}

}  // namespace

std::chrono::seconds PinAttempts::wait_at(Clock::time_point now) const {
  if (now >= blocked_until_) return std::chrono::seconds(0);
  // Rounds up, so 12.3 s left reports 13 s, and caps at the longest wait.
  return std::min(std::chrono::ceil<std::chrono::seconds>(blocked_until_ - now),
                  std::chrono::duration_cast<std::chrono::seconds>(pin_longest_wait));
}

void PinAttempts::failed_at(Clock::time_point now) {
  ++failures_;
  // Example: the first four failures only count; the fifth blocks 30 s, the sixth 60 s, the
  // seventh 120 s, then 240 and 480 s, and 600 s from the tenth on.
  if (failures_ < pin_free_attempts) return;
  // Capping at 16 keeps the shift within int range after long runs of failures.
  const int doublings = std::min(failures_ - pin_free_attempts, 16);
  blocked_until_ = now + std::min(pin_first_wait * (1 << doublings), pin_longest_wait);
}

void PinAttempts::succeeded() {
  failures_ = 0;
  blocked_until_ = {};
}

bool is_valid_pin(std::string_view pin) {
  // Counts bytes, so only ASCII digits pass; "12a4" or a 13-digit text fails.
  return pin.size() >= 4 && pin.size() <= 12 && std::ranges::all_of(pin, [](char c) { return c >= '0' && c <= '9'; });
}

std::string pin_record(std::string_view pin) {
  std::array<unsigned char, 16> salt_bytes{};
  platform::random::fill(salt_bytes.data(), salt_bytes.size());
  const std::string salt = text::to_hex(salt_bytes.data(), salt_bytes.size());
  // The hash is taken over the hex text of the salt, not its raw bytes; pin_matches feeds the
  // stored salt field the same way.
  return std::string(scheme) + "$" + std::to_string(iterations) + "$" + salt + "$" + hash_hex(pin, salt, iterations);
}

bool pin_matches(std::string_view record, std::string_view pin) {
  const auto parts = fields(record);
  // The hash field must be 64 characters, the hex of one 32-byte block.
  if (parts.size() != 4 || parts[0] != scheme || parts[2].empty() || parts[3].size() != 64) return false;
  std::uint32_t rounds = 0;
  const auto& count = parts[1];
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), rounds);
  // The count must be all digits and within 1 to 2,000,000; "100000x" or 0 rejects the record
  // before any hashing.
  if (ec != std::errc() || end != count.data() + count.size() || rounds == 0 || rounds > most_iterations) return false;
  // Compares the hex texts in constant time, so the time taken does not depend on where they
  // differ.
  return platform::equal_in_constant_time(hash_hex(pin, parts[2], rounds), parts[3]);
}

bool has_operator_pin() { return stored().required; }

std::expected<void, std::string> set_operator_pin(const std::string& pin, const std::optional<std::string>& current) {
  // An empty pin skips the format check because it asks for removal.
  if (!pin.empty() && !is_valid_pin(pin)) return std::unexpected(pin_format_message);
  std::lock_guard held(attempt_lock());
  if (const auto s = stored(); s.required) {
    // The mark is set but the file is lost or unreadable; only replace_operator_pin can set a new
    // PIN then.
    if (!s.record) return std::unexpected(pin_lost_message);
    // A request without the current PIN guesses nothing: it is refused without counting.
    if (!current) return std::unexpected(pin_current_wrong_message);
    auto ok = attempt(s.record, *current);
    if (!ok) return std::unexpected(ok.error());
    if (!*ok) return std::unexpected(pin_current_wrong_message);
  }
  return store_pin(pin);
}

std::expected<bool, std::string> verify_operator_pin(const std::string& pin) {
  std::lock_guard held(attempt_lock());
  const auto s = stored();
  // With no PIN required every text is accepted and no attempt is counted.
  if (!s.required) return true;
  return attempt(s.record, pin);
}

std::expected<void, std::string> replace_operator_pin(const std::string& pin) {
  if (!is_valid_pin(pin)) return std::unexpected(pin_format_message);
  std::lock_guard held(attempt_lock());
  // The wrong-attempt count is cleared only after the new PIN has been stored.
  if (auto stored = store_pin(pin); !stored) return stored;
  return write_pin_tries(PinAttempts());
}

std::expected<void, std::string> attempt_allowed() {
  std::lock_guard held(attempt_lock());
  if (auto wait = read_pin_tries().wait_at(PinAttempts::Clock::now()); wait.count() > 0)
    return std::unexpected(locked_text(wait));
  return {};
}

void count_failed_attempt() {
  std::lock_guard held(attempt_lock());
  PinAttempts tries = read_pin_tries();
  tries.failed_at(PinAttempts::Clock::now());
  (void)write_pin_tries(tries);
}

}  // namespace quorix::settings
