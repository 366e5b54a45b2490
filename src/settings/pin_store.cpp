/*
 * Keeps two binary registry values under the launcher's machine-wide key: the SHA-256 digest of
 * the sealed PIN record, and a 12-byte record of wrong tries in a row with the time they are
 * blocked until. The marker functions compare or replace the digest, and a read error other than
 * not-found counts as a PIN being set. read_pin_tries decodes the little-endian layout that
 * write_pin_tries encodes.
 */
#include "settings/pin_store.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/registry.hpp"
#include "platform/sha256.hpp"

namespace quorix::settings {

namespace reg = platform::registry;

namespace {

constexpr const char* marker_value = "OperatorPinDigest";  // SHA-256 of the sealed record
constexpr const char* tries_value = "OperatorPinTries";
// For example, 3 failures blocked until 1000 ms are stored as 03 00 00 00, then E8 03 00 00 00 00
// 00 00.
constexpr std::size_t tries_bytes = 12;  // failures (u32), then blocked-until milliseconds since the epoch (i64)

// Joins `bytes` bytes from `at`, lowest first, without bounds checks, so the caller must already
// have checked the length.
std::uint64_t little_endian(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(data[at + i]) << (8 * i);
  return v;
}

std::vector<std::uint8_t> digest_of(std::string_view record) {
  platform::Sha256 sha;
  sha.update(record);
  const auto digest = sha.finish();
  return {digest.begin(), digest.end()};
}

}  // namespace

bool pin_marker_set() {
  auto value = reg::get_value(reg::Hive::local_machine, pin_store_key, marker_value);
  // Any error but not-found, such as denied access, reads as set.
  return value || !reg::is_not_found(value.error());
}

bool pin_marker_matches(std::string_view record) {
  auto value = reg::get_value(reg::Hive::local_machine, pin_store_key, marker_value);
  // A read error or a value of another type gives false, so only an exact binary digest matches.
  return value && value->type == reg::Type::binary && value->data == digest_of(record);
}

std::expected<void, std::string> write_pin_marker(std::string_view record) {
  return reg::set_value(reg::Hive::local_machine, pin_store_key, marker_value,
                        reg::Value{reg::Type::binary, digest_of(record)});
}

std::expected<void, std::string> remove_pin_marker() {
  auto removed = reg::delete_value(reg::Hive::local_machine, pin_store_key, marker_value);
  if (!removed && !reg::is_not_found(removed.error())) return removed;
  return {};
}

PinAttempts read_pin_tries() {
  auto value = reg::get_value(reg::Hive::local_machine, pin_store_key, tries_value);
  if (!value && reg::is_not_found(value.error())) return {};
  // Present but unreadable, of another type or not exactly 12 bytes: the free tries count as used,
  // with a wait of pin_first_wait from now.
  if (!value || value->type != reg::Type::binary || value->data.size() != tries_bytes)
    return PinAttempts(pin_free_attempts, PinAttempts::Clock::now() + pin_first_wait);
  const auto failures = static_cast<std::uint32_t>(little_endian(value->data, 0, 4));
  const auto millis = static_cast<std::int64_t>(little_endian(value->data, 4, 8));
  // Capped before the cast, so a stored count above the range of int, up to the u32 maximum, stays
  // positive.
  return PinAttempts(static_cast<int>(std::min<std::uint32_t>(failures, 1'000'000)),
                     PinAttempts::Clock::time_point(std::chrono::milliseconds(millis)));
}

std::expected<void, std::string> write_pin_tries(const PinAttempts& tries) {
  reg::Value value{reg::Type::binary, {}};
  const auto failures = static_cast<std::uint64_t>(tries.failures());
  const auto millis = static_cast<std::uint64_t>(
      std::chrono::ceil<std::chrono::milliseconds>(tries.blocked_until().time_since_epoch()).count());
  for (std::size_t i = 0; i < 4; ++i) value.data.push_back(static_cast<std::uint8_t>(failures >> (8 * i)));
  for (std::size_t i = 0; i < 8; ++i) value.data.push_back(static_cast<std::uint8_t>(millis >> (8 * i)));
  return reg::set_value(reg::Hive::local_machine, pin_store_key, tries_value, value);
}

}  // namespace quorix::settings
