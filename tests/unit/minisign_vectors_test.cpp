// Known answers of the update signature check, the same on every system: a package, two
// test key pairs' public keys and the signatures that the minisign tool made of it, all in
// tests/fixtures/minisign (how they were made: README.md there). The secret keys were
// thrown away; nothing of the product trusts these keys.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "minisign_fixtures.hpp"
#include "test_env.hpp"
#include "updater/messages.hpp"
#include "updater/updater.hpp"

namespace {

namespace fs = std::filesystem;
namespace messages = quorix::updater::messages;
using quorix::test::base64;
using quorix::test::join;
using quorix::test::lines;
using quorix::test::unbase64;
// Returns a fixture file's bytes by name; the package is checked for emptiness before use so that
// a missing fixture fails the test instead of signing nothing.
const auto fixture = quorix::test::minisign_fixture;

// Rewrites the bytes that Base64 line `index` of a signature file carries.
std::string with_line_bytes(const std::string& signature, size_t index, const std::function<void(std::string&)>& edit) {
  // Decodes the line, lets `edit` change the raw bytes and encodes them again, so the verifier
  // still gets valid Base64 and reaches the part under test instead of failing on decoding; `at`
  // throws if the signature has fewer lines than `index`.
  auto ls = lines(signature);
  auto raw = unbase64(ls.at(index));
  edit(raw);
  ls[index] = base64(raw);
  return join(ls);
}

// What the updater's setting holds: the Base64 of the whole .pub file.
std::string setting(const std::string& pub_file) { return base64(fixture(pub_file)); }

// Signatures of the same package: by our key in the prehashed ("ED") and the legacy ("Ed") modes
// of minisign, and by the second key in prehashed mode.
const std::string ours_hashed = "package.tar.gz.minisig";
const std::string ours_legacy = "package.tar.gz.legacy.minisig";
const std::string theirs_hashed = "package.tar.gz.theirs.minisig";

// One known-answer case: the fixture signature to start from, an optional edit and the single
// outcome expected, either an error message or a trusted comment.
struct VectorCase {
  const char* name;
  std::string signature_file;
  // Turn the genuine package, signature text and key setting into the ones presented.
  std::function<void(std::string& package, std::string& signature, std::string& key)> alter;
  const char* expected_error;    // nullptr: accepted
  const char* expected_comment;  // the trusted comment returned when accepted
};

// gtest calls this to print a parameter, so failures show the case name instead of the raw strings
// and the lambda.
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }

// `root`, the directory the package is written into, comes from SandboxTest.
class MinisignVectors : public quorix::test::SandboxTest, public ::testing::WithParamInterface<VectorCase> {};

// The edit runs before the package is written, so a tampered package is the file on disk that
// verify_minisign reads, while signature and key are passed as text.
TEST_P(MinisignVectors, VerifyAsMinisignDefinesIt) {
  const auto& c = GetParam();
  auto package = fixture("package.tar.gz");
  auto signature = fixture(c.signature_file);
  auto key = setting("ours.pub");
  ASSERT_FALSE(package.empty());
  if (c.alter) c.alter(package, signature, key);
  const auto file = root / "package.tar.gz";
  // Binary mode keeps the bytes as they are; a text stream could turn "\n" into "\r\n" on Windows
  // and break the signature of the genuine package.
  std::ofstream(file, std::ios::binary).write(package.data(), static_cast<std::streamsize>(package.size()));

  auto verified = quorix::updater::verify_minisign(file, signature, key);
  if (c.expected_error) {
    // The streamed `*verified` is evaluated only when the assertion fails, that is, when a value
    // is present.
    ASSERT_FALSE(verified) << "accepted, trusted comment: " << *verified;
    EXPECT_EQ(verified.error(), c.expected_error);
  } else {
    ASSERT_TRUE(verified) << verified.error();
    EXPECT_EQ(*verified, c.expected_comment);
  }
}

// The last argument names each generated test after `name`, so the names must stay unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MinisignVectors,
                         ::testing::Values(VectorCase{"hashed", ours_hashed, nullptr, nullptr,
                                                      "quorix-launcher 1.2.0 windows-x86_64"},
                                           VectorCase{"legacy", ours_legacy, nullptr, nullptr,
                                                      "quorix-launcher 1.2.0 linux-x86_64"},
                                           VectorCase{"bare_key_line", ours_hashed,
                                                      [](std::string&, std::string&, std::string& key) {
                                                        key = lines(fixture("ours.pub"))[1];
                                                      },
                                                      nullptr, "quorix-launcher 1.2.0 windows-x86_64"},
                                           VectorCase{"hashed_package_tampered", ours_hashed,
                                                      [](std::string& p, std::string&, std::string&) {
                                                        // Flipping one bit of the middle byte must be caught
                                                        // in both modes: the prehashed mode checks a hash of
                                                        // the file, the legacy mode the file bytes
                                                        // themselves.
                                                        p[p.size() / 2] ^= 0x20;
                                                      },
                                                      messages::bad_signature},
                                           VectorCase{"legacy_package_tampered", ours_legacy,
                                                      [](std::string& p, std::string&, std::string&) {
                                                        p[p.size() / 2] ^= 0x20;
                                                      },
                                                      messages::bad_signature},
                                           VectorCase{"package_with_a_byte_more", ours_hashed,
                                                      [](std::string& p, std::string&, std::string&) { p += 'x'; },
                                                      messages::bad_signature},
                                           VectorCase{"package_cut_short", ours_legacy,
                                                      [](std::string& p, std::string&, std::string&) { p.pop_back(); },
                                                      messages::bad_signature},
                                           VectorCase{"trusted_comment_altered", ours_hashed,
                                                      [](std::string&, std::string& s, std::string&) {
                                                        auto ls = lines(s);
                                                        ls[2] = "trusted comment: quorix-launcher 9.9.9 windows-x86_64";
                                                        s = join(ls);
                                                      },
                                                      messages::bad_signature},
                                           VectorCase{"global_signature_altered", ours_hashed,
                                                      [](std::string&, std::string& s, std::string&) {
                                                        s = with_line_bytes(s, 3,
                                                                            [](std::string& raw) { raw[7] ^= 0x01; });
                                                      },
                                                      messages::bad_signature},
                                           VectorCase{"legacy_signature_relabelled_hashed", ours_legacy,
                                                      [](std::string&, std::string& s, std::string&) {
                                                        // Bytes 0 and 1 of the signature line name the
                                                        // algorithm; relabelling a legacy signature as
                                                        // prehashed makes the verifier check the file's hash
                                                        // against a signature of the raw file, which cannot
                                                        // match.
                                                        s = with_line_bytes(s, 1,
                                                                            [](std::string& raw) { raw[1] = 'D'; });
                                                      },
                                                      messages::bad_signature},
                                           VectorCase{"unknown_algorithm", ours_hashed,
                                                      [](std::string&, std::string& s, std::string&) {
                                                        // An algorithm label that is neither mode gets the
                                                        // same bad_signature message, not a message of its
                                                        // own.
                                                        s = with_line_bytes(s, 1,
                                                                            [](std::string& raw) { raw[1] = 'x'; });
                                                      },
                                                      messages::bad_signature},
                                           VectorCase{"foreign_key_package", theirs_hashed, nullptr,
                                                      messages::unknown_key},
                                           VectorCase{"verified_with_the_foreign_key", ours_hashed,
                                                      [](std::string&, std::string&, std::string& key) {
                                                        // The signature names our key id while the setting
                                                        // holds the other key, so the ids differ and the
                                                        // case ends as unknown_key before any cryptographic
                                                        // check.
                                                        key = setting("theirs.pub");
                                                      },
                                                      messages::unknown_key},
                                           VectorCase{"foreign_key_posing_as_ours", theirs_hashed,
                                                      [](std::string&, std::string& s, std::string&) {
                                                        // Bytes 2 to 9 of the signature line are the key id;
                                                        // copying ours into their signature passes the id
                                                        // check, so only the Ed25519 check can reject it,
                                                        // giving bad_signature instead of unknown_key.
                                                        const auto our_id =
                                                            unbase64(lines(fixture(ours_hashed))[1]).substr(2, 8);
                                                        s = with_line_bytes(
                                                            s, 1, [&](std::string& raw) { raw.replace(2, 8, our_id); });
                                                      },
                                                      messages::bad_signature},
                                           VectorCase{"wrong_key_id", ours_hashed,
                                                      [](std::string&, std::string& s, std::string&) {
                                                        // Byte 5 lies inside the key id, so one flipped bit
                                                        // makes the id unknown.
                                                        s = with_line_bytes(s, 1,
                                                                            [](std::string& raw) { raw[5] ^= 0x01; });
                                                      },
                                                      messages::unknown_key},
                                           VectorCase{"missing", ours_hashed,
                                                      [](std::string&, std::string& s, std::string&) { s = " \n"; },
                                                      messages::unsigned_update},
                                           VectorCase{
                                               "truncated", ours_hashed,
                                               [](std::string&, std::string& s, std::string&) {
                                                 // Only the untrusted comment and the signature line
                                                 // remain; a signature that is present but incomplete
                                                 // is bad_signature, while the whitespace-only text
                                                 // of the case above counts as unsigned_update.
                                                 s = join({lines(s)[0], lines(s)[1]});
                                               },
                                               messages::bad_signature},
                                           VectorCase{"malformed_public_key", ours_hashed,
                                                      [](std::string&, std::string&, std::string& key) {
                                                        // Text that does not decode to a key is refused as a
                                                        // bad public key before the signature is looked at.
                                                        key = "RWQ-not-a-key";
                                                      },
                                                      messages::bad_public_key},
                                           VectorCase{"public_key_of_another_algorithm", ours_hashed,
                                                      [](std::string&, std::string&, std::string& key) {
                                                        // The algorithm label in the key line is changed
                                                        // from the "Ed" that minisign key files carry, and
                                                        // the re-encoded setting must be refused as a bad
                                                        // public key.
                                                        auto raw = unbase64(lines(fixture("ours.pub"))[1]);
                                                        raw[1] = 'D';
                                                        key = base64(raw);
                                                      },
                                                      messages::bad_public_key}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
