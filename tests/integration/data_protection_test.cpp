// Data sealed for the current user opens only as it was sealed: any change to the sealed
// bytes is refused, whatever the system's own protection checks.
#include <gtest/gtest.h>

#include "platform/data_protection.hpp"
#include "test_env.hpp"

namespace {

namespace dp = quorix::platform::data_protection;

class DataProtection : public quorix::test::SandboxTest {};

const std::string texts[] = {"", "t0k-123", "{\"name\":\"Café Été\"}", std::string("nul\0inside", 10),
                             std::string(70000, 'q')};

TEST_F(DataProtection, SealedDataOpensToWhatWasSealedAndHidesIt) {
  for (const auto& text : texts) {
    auto sealed = dp::protect(text);
    ASSERT_TRUE(sealed) << sealed.error();
    if (text.size() > 4) {
      EXPECT_EQ(sealed->find(text), std::string::npos);
    }
    auto opened = dp::unprotect(*sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, text);
  }
}

// One bit flipped in every byte in turn, each time another bit of the byte.
TEST_F(DataProtection, AFlippedBitAnywhereIsRefused) {
  const std::string token = "machine-token-0123456789";
  auto sealed = dp::protect(token);
  ASSERT_TRUE(sealed) << sealed.error();
  for (std::size_t at = 0; at < sealed->size(); ++at) {
    std::string altered = *sealed;
    altered[at] = static_cast<char>(altered[at] ^ (1 << (at % 8)));
    auto opened = dp::unprotect(altered);
    EXPECT_FALSE(opened) << "byte " << at << " of " << sealed->size() << " opened to '" << *opened << "'";
    if (opened) break;
  }
}

TEST_F(DataProtection, CutOrExtendedDataIsRefused) {
  auto sealed = dp::protect("machine-token-0123456789");
  ASSERT_TRUE(sealed) << sealed.error();
  const std::string cases[] = {"",
                               sealed->substr(0, 4),
                               sealed->substr(0, sealed->size() / 2),
                               sealed->substr(0, sealed->size() - 1),
                               *sealed + "x",
                               *sealed + *sealed};
  for (const auto& altered : cases) {
    auto opened = dp::unprotect(altered);
    EXPECT_FALSE(opened) << altered.size() << " bytes opened to '" << *opened << "'";
    if (opened) continue;
    EXPECT_FALSE(opened.error().empty());
  }
}

}  // namespace
