#include <gtest/gtest.h>

#include "base/text.hpp"
#include "core/lowercase.hpp"

namespace {

TEST(UnicodeLowerCase, FollowsTheFullMappingWithItsContextRules) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"SteamVR", "steamvr"},
      {"ÉCRAN Ü Ø Ÿ", "écran ü ø ÿ"},
      {"İstanbul", "i\xCC\x87stanbul"},  // dotted capital I becomes i + combining dot above
      {"ΟΔΟΣ", "οδος"},                  // the final sigma takes its final form
      {"ΣΑ", "σα"},
      {"Σ", "σ"},  // alone, not preceded by a letter
      {"ДРАЙВЕР", "драйвер"},
      {"\xFFx", "\xEF\xBF\xBDx"},  // invalid byte replaced
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(quorix::text::to_lower_unicode(c.in), c.out) << c.in;
}

}  // namespace
