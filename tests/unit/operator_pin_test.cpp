/*
 * Tests the operator PIN store. pbkdf2_sha256 derives the hash, and is_valid_pin decides which
 * texts are PINs. pin_record and pin_matches write and check salted records whose fields are split
 * by '$'. PinAttempts counts failed guesses and reports the wait each one imposes. The delay test
 * moves a fixed time point by hand, so no real time passes.
 */
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "settings/operator_pin.hpp"
#include "settings/pin_hash.hpp"

namespace {

using namespace std::chrono_literals;
using quorix::settings::PinAttempts;

// Turns the 32-byte derived block into hex text, the form the expected values are written in.
std::string hex(const std::array<std::uint8_t, 32>& bytes) { return quorix::text::to_hex(bytes.data(), bytes.size()); }

TEST(PinHash, IsPbkdf2WithHmacSha256) {
  struct Case {
    const char* password;
    const char* salt;
    std::uint32_t iterations;
    const char* first_block;
  };
  // Published PBKDF2-HMAC-SHA256 vectors (the first 32 bytes of each derived key).
  const Case cases[] = {
      {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
  };
  // Only one 32-byte block is compared, which is the whole of what pbkdf2_sha256 returns.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " x" + std::to_string(c.iterations));
    EXPECT_EQ(hex(quorix::settings::pbkdf2_sha256(c.password, c.salt, c.iterations)), c.first_block);
  }
}

TEST(OperatorPin, OnlyFourToTwelveAsciiDigitsArePins) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"1234", true},  {"000000000000", true}, {"123", false}, {"1234567890123", false},
      {"12a4", false}, {" 1234", false},       {"", false},    {"\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", false}};
  // Lengths 4 and 12 pass, while 3 and 13 fail. A letter, a leading space, the empty text and the
  // multibyte case all fail.
  for (const auto& c : cases) EXPECT_EQ(quorix::settings::is_valid_pin(c.text), c.valid) << c.text;
}

TEST(OperatorPin, RecordsAreSaltedAndOnlyAWellFormedRecordMatches) {
  const auto a = quorix::settings::pin_record("2468");
  const auto b = quorix::settings::pin_record("2468");
  EXPECT_NE(a, b);  // a salt of its own: equal PINs give unrelated records
  EXPECT_EQ(a.find("2468"), std::string::npos);
  EXPECT_TRUE(quorix::settings::pin_matches(a, "2468"));
  EXPECT_TRUE(quorix::settings::pin_matches(b, "2468"));
  EXPECT_FALSE(quorix::settings::pin_matches(a, "2469"));
  // A changed last digit fails, and so does the right PIN with an extra digit on the end.
  EXPECT_FALSE(quorix::settings::pin_matches(a, "24680"));

  // The hash is whatever follows the last '$', and the salt lies between the second '$' and the
  // last. Each broken record below therefore reuses a's real salt and hash and differs only in the
  // field under test.
  const auto hash = a.substr(a.rfind('$') + 1);
  const auto salt_start = a.find('$', a.find('$') + 1) + 1;
  const auto salt = a.substr(salt_start, a.rfind('$') - salt_start);
  // Every variant is refused: the empty text, another algorithm name, a zero, an oversized or a
  // negative iteration count, a hash one character short, a trailing extra field, and an empty
  // salt.
  const std::string broken[] = {
      "",
      "sha1$100000$" + salt + "$" + hash,
      "pbkdf2-sha256$0$" + salt + "$" + hash,
      "pbkdf2-sha256$99999999999$" + salt + "$" + hash,
      "pbkdf2-sha256$-1$" + salt + "$" + hash,
      "pbkdf2-sha256$100000$" + salt + "$" + hash.substr(1),
      "pbkdf2-sha256$100000$" + salt + "$" + hash + "$",
      "pbkdf2-sha256$100000$$" + hash,
  };
  for (const auto& record : broken) EXPECT_FALSE(quorix::settings::pin_matches(record, "2468")) << record;
}

TEST(OperatorPin, WrongGuessesWaitLongerAfterTheFreeOnes) {
  PinAttempts attempts;
  // A fixed point 1000 h past the clock's zero; the test advances now by hand rather than reading
  // the clock.
  const auto t0 = PinAttempts::Clock::time_point{} + 1000h;
  // Records pin_free_attempts - 1 failures with no wait, so the next failure is the first one that
  // costs time.
  for (int i = 1; i < quorix::settings::pin_free_attempts; ++i) {
    attempts.failed_at(t0);
    EXPECT_EQ(attempts.wait_at(t0), 0s) << i;
  }
  struct Step {
    std::chrono::seconds after;  // since the previous failure, when the next one happens
    std::chrono::seconds wait;   // the wait that failure imposes
  };
  // The fifth failure waits 30 s; each one after that twice as long, up to 10 minutes.
  const Step steps[] = {{0s, 30s}, {30s, 60s}, {60s, 120s}, {120s, 240s}, {240s, 480s}, {480s, 600s}, {600s, 600s}};
  auto now = t0;
  // Each step fails exactly when the previous wait runs out. For example, 30 s after a 30 s wait,
  // the next failure waits 60 s. After 480 s, the doubling would reach 960 s and is capped at 600
  // s.
  for (const auto& s : steps) {
    now += s.after;
    EXPECT_EQ(attempts.wait_at(now), 0s);
    attempts.failed_at(now);
    EXPECT_EQ(attempts.wait_at(now), s.wait);
    // 1500 ms before the end of the wait, 1.5 s remain, and this is reported as 2 s.
    EXPECT_EQ(attempts.wait_at(now + s.wait - 1500ms), 2s);  // whole seconds, rounded up
  }
  attempts.succeeded();
  EXPECT_EQ(attempts.wait_at(now), 0s);
  attempts.failed_at(now);
  EXPECT_EQ(attempts.wait_at(now), 0s);  // a success gives the free attempts back
}

}  // namespace
