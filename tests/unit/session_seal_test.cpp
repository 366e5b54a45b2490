/*
 * Tests the sealed session cache. session_seal computes a hex HMAC-SHA256 of the JSON, keyed with
 * the machine id. open_sealed_session expects that seal on the first line with the JSON after it,
 * and returns the JSON only when the seal matches for the given machine.
 */
#include <gtest/gtest.h>

#include "settings/sign_in.hpp"

namespace {

using quorix::settings::open_sealed_session;
using quorix::settings::session_seal;

TEST(SessionSeal, IsTheHmacSha256OfTheJsonKeyedWithTheMachineId) {
  // RFC 4231 test case 2: key "Jefe", data "what do ya want for nothing?".
  EXPECT_EQ(session_seal("what do ya want for nothing?", "Jefe"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(SessionSeal, OnlyAnUntouchedCacheFromThisMachineOpens) {
  const std::string json = R"({"user":{"id":"u1","email":"op@example.com"}})";
  // The stored form is the 64-character lowercase hex seal, a line feed, then the JSON.
  const std::string sealed = session_seal(json, "machine-A") + "\n" + json;

  EXPECT_EQ(open_sealed_session(sealed, "machine-A"), json);
  EXPECT_EQ(open_sealed_session(sealed + "\n", "machine-A"), std::nullopt);  // the seal covers the bytes as stored
  EXPECT_EQ(open_sealed_session(sealed, "machine-B"), std::nullopt);         // copied from another machine

  std::string edited = sealed;
  // Changes one byte inside the JSON, so the seal no longer matches.
  edited[edited.size() - 5] = 'X';
  EXPECT_EQ(open_sealed_session(edited, "machine-A"), std::nullopt);

  std::string upper_seal = sealed;
  // With the hex digits upper-cased the cache fails to open, so the seal is compared as exact
  // text.
  for (size_t i = 0; i < 64; ++i) upper_seal[i] = static_cast<char>(std::toupper(upper_seal[i]));
  EXPECT_EQ(open_sealed_session(upper_seal, "machine-A"), std::nullopt);

  EXPECT_EQ(open_sealed_session("", "machine-A"), std::nullopt);
  EXPECT_EQ(open_sealed_session(session_seal(json, "machine-A"), "machine-A"), std::nullopt);  // no line feed
}

TEST(SessionSeal, SealLineIsTrimmedAndTheJsonReturnedTrimmed) {
  const std::string json = "{\"a\":1}\r\n";
  // Spaces after the seal are ignored. The returned JSON loses its trailing CR LF, although the
  // seal was computed over the JSON with them.
  const std::string sealed = session_seal(json, "m") + "  \n" + json;
  EXPECT_EQ(open_sealed_session(sealed, "m"), "{\"a\":1}");
}

}  // namespace
