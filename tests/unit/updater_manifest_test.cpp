/*
 * Checks compare_versions, which yields nothing for text that is not a version. Also checks
 * parse_manifest, which reads version, notes, date and the package for one platform key, or fails
 * with an unreadable_manifest message.
 */
#include <gtest/gtest.h>

#include "updater/manifest.hpp"
#include "updater/messages.hpp"

namespace {

using quorix::updater::compare_versions;
using quorix::updater::parse_manifest;
namespace messages = quorix::updater::messages;

struct VersionCase {
  const char* a;
  const char* b;
  int expected;  // sign of a <=> b
};

// Missing numeric parts count as zero, and a leading v and leading zeros are accepted. A
// pre-release sorts below its release, and numeric pre-release fields compare as numbers (beta.2 <
// beta.10). A number sorts below a word, more fields sort higher, and build metadata after + is
// ignored.
TEST(UpdaterVersion, OrdersDottedNumbersAndPreReleases) {
  const VersionCase cases[] = {
      {"1.10.0", "1.9.2", 1},
      {"1.9.2", "1.10.0", -1},
      {"1.2.0", "1.2.0", 0},
      {"1.2", "1.2.0", 0},
      {"1.2.0.1", "1.2", 1},
      {"2.0.0", "1.99.99", 1},
      {"v1.3.0", "1.2.9", 1},
      {"1.2.0-beta.1", "1.2.0", -1},
      {"1.2.0", "1.2.0-rc.1", 1},
      {"1.2.0-beta.2", "1.2.0-beta.10", -1},
      {"1.2.0-alpha", "1.2.0-beta", -1},
      {"1.2.0-rc.1", "1.2.0-rc", 1},
      {"1.2.0-1", "1.2.0-alpha", -1},
      {"1.2.0+build.7", "1.2.0", 0},
      {"0010.0.0", "9.0.0", 1},
      {"18446744073709551615.0", "18446744073709551614.9", 1},
  };
  for (const auto& c : cases) {
    auto order = compare_versions(c.a, c.b);
    ASSERT_TRUE(order) << c.a << " vs " << c.b;
    // Only the sign of the result is checked, so any value comparable with 0 passes.
    const int sign = *order < 0 ? -1 : *order > 0 ? 1 : 0;
    EXPECT_EQ(sign, c.expected) << c.a << " vs " << c.b;
  }
}

// Empty parts, stray dots, an empty pre-release field, words, a leading space, or a part above
// 18446744073709551615 make the text unreadable, whichever side it is on.
TEST(UpdaterVersion, RejectsTextsThatAreNotVersions) {
  for (const char* bad :
       {"", "v", "1..2", "1.2.", ".1", "1.x", "1.2.0-", "1.2.0-a..b", "latest", " 1.2", "18446744073709551616"}) {
    EXPECT_FALSE(compare_versions(bad, "1.0.0")) << '"' << bad << '"';
    EXPECT_FALSE(compare_versions("1.0.0", bad)) << '"' << bad << '"';
  }
}

// The package is chosen by the platform key passed second, and it also carries the top-level
// version and notes.
TEST(UpdaterManifest, ReadsThePackageOfThePlatform) {
  auto m = parse_manifest(R"({"version":"1.2.0","notes":"Corrections","date":"2025-03-01",
      "packages":{"windows-x86_64":{"url":"https://u/w.zip","signature":"W"},
                  "linux-x86_64":{"url":"https://u/l.tar.gz","signature":"L"}}})",
                          "linux-x86_64");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->version, "1.2.0");
  EXPECT_EQ(m->notes, "Corrections");
  EXPECT_EQ(m->date, "2025-03-01");
  ASSERT_TRUE(m->package);
  EXPECT_EQ(m->package->version, "1.2.0");
  EXPECT_EQ(m->package->notes, "Corrections");
  EXPECT_EQ(m->package->url, "https://u/l.tar.gz");
  EXPECT_EQ(m->package->signature, "L");
}

// notes may be absent or null and then read as empty. A package exists only when the platform's
// key does, and its signature may be absent and then read as empty.
TEST(UpdaterManifest, OptionalMembersMayBeAbsent) {
  struct Case {
    const char* text;
    bool has_package;
  };
  const Case cases[] = {
      {R"({"version":"1.2.0"})", false},
      {R"({"version":"1.2.0","notes":null,"packages":{"windows-x86_64":{"url":"x"}}})", false},
      {R"({"version":"1.2.0","packages":{"linux-x86_64":{"url":"https://u/l.tar.gz"}}})", true},
  };
  for (const auto& c : cases) {
    auto m = parse_manifest(c.text, "linux-x86_64");
    ASSERT_TRUE(m) << c.text << ": " << m.error();
    EXPECT_EQ(m->notes, "") << c.text;
    EXPECT_EQ(m->package.has_value(), c.has_package) << c.text;
    if (m->package) {
      EXPECT_EQ(m->package->signature, "") << c.text;
    }
  }
}

TEST(UpdaterManifest, RejectsMalformedManifests) {
  for (const char* text :
       {"", "[]", "{", R"({"notes":"x"})", R"({"version":""})", R"({"version":3})", R"({"version":"1.0","notes":4})",
        R"({"version":"1.0","packages":[]})", R"({"version":"1.0","packages":{"linux-x86_64":"u"}})",
        R"({"version":"1.0","packages":{"linux-x86_64":{"signature":"s"}}})",
        R"({"version":"1.0","packages":{"linux-x86_64":{"url":"u","signature":1}}})"}) {
    auto m = parse_manifest(text, "linux-x86_64");
    ASSERT_FALSE(m) << text;
    // Every failure starts with messages::unreadable_manifest and " : ". That holds for bad JSON,
    // an absent or empty version, a member of the wrong type, and a package without a url.
    EXPECT_TRUE(m.error().starts_with(std::string(messages::unreadable_manifest) + " : ")) << m.error();
  }
}

}  // namespace
