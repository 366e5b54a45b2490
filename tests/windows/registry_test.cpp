// The registry facility against the real registry (Wine's in CI), under a key of its own
// that each test creates fresh and removes.
#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/random.hpp"
#include "platform/registry.hpp"

namespace {

namespace reg = quorix::platform::registry;

// Each test gets a registry key of its own under Software in the current user's hive, named with
// 16 random hex digits. TearDown deletes that key with reg.exe and forces the delete, so whatever
// the test wrote beneath it goes too.
class WindowsRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    unsigned char bytes[8];
    quorix::platform::random::fill(bytes, sizeof bytes);
    key = "Software\\QuorixTest-";
    // Each random byte gives two lowercase hex digits, high half first: a byte of 0xa7 gives 10
    // from b >> 4, so 'a', and 7 from b & 15, so '7'.
    for (unsigned char b : bytes) key += "0123456789abcdef"[b >> 4], key += "0123456789abcdef"[b & 15];
  }
  void TearDown() override { quorix::platform::process::run("reg.exe", {"delete", "HKCU\\" + key, "/f"}); }
  std::string key;
};

// Builds a Value from exact bytes, for the types these tests give without a helper.
reg::Value raw(reg::Type type, std::vector<std::uint8_t> data) { return reg::Value{type, std::move(data)}; }

TEST_F(WindowsRegistry, ValuesOfEveryTypeAreWrittenUnderANewKeyAndReadBack) {
  struct Case {
    const char* name;
    reg::Value value;
  };
  // One value name is accented and one value is the empty string, so both must survive the round
  // trip unchanged.
  const Case cases[] = {
      {"Text", reg::Value::string("C:\\Jeux\\Café Été\\game.exe")},
      {"Expanded", reg::Value::string("%LOCALAPPDATA%\\Quorix", reg::Type::expand_sz)},
      {"List", raw(reg::Type::multi_sz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
      {"Number", reg::Value::dword(0xdeadbeef)},
      {"Big", raw(reg::Type::qword, {1, 2, 3, 4, 5, 6, 7, 8})},
      {"Bytes", raw(reg::Type::binary, {0, 255, 7})},
      {"Nom accentué", reg::Value::string("")},
  };
  for (const auto& c : cases) {
    // Neither the test key nor Nested exists before the first write, so set_value has to create
    // both levels.
    auto set = reg::set_value(reg::Hive::current_user, key + "\\Nested", c.name, c.value);
    ASSERT_TRUE(set) << c.name << ": " << set.error();
  }
  for (const auto& c : cases) {
    auto got = reg::get_value(reg::Hive::current_user, key + "\\Nested", c.name);
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    EXPECT_EQ(got->type, c.value.type) << c.name;
    // Type and bytes must come back exactly as written, and the expand_sz string is compared
    // unexpanded.
    EXPECT_EQ(got->data, c.value.data) << c.name;
  }
  auto names = reg::value_names(reg::Hive::current_user, key + "\\Nested");
  ASSERT_TRUE(names) << names.error();
  // The count matches only when nothing beyond the written values is listed under Nested.
  EXPECT_EQ(names->size(), std::size(cases));
  auto subs = reg::sub_keys(reg::Hive::current_user, key);
  ASSERT_TRUE(subs) << subs.error();
  // Sub-keys come back as bare names, not as paths.
  EXPECT_EQ(*subs, std::vector<std::string>{"Nested"});
}

TEST_F(WindowsRegistry, AValueIsReplacedThenDeletedAndThenNotFound) {
  ASSERT_TRUE(reg::set_value(reg::Hive::current_user, key, "QuorixLauncher", reg::Value::string("old")));
  // Writing the same name again with another type replaces the value rather than failing.
  ASSERT_TRUE(reg::set_value(reg::Hive::current_user, key, "QuorixLauncher", reg::Value::dword(5)));
  auto got = reg::get_value(reg::Hive::current_user, key, "QuorixLauncher");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->type, reg::Type::dword);
  ASSERT_TRUE(reg::delete_value(reg::Hive::current_user, key, "QuorixLauncher"));
  // A deleted value and a value under a key that was never made both fail, and is_not_found must
  // recognise each error as not found.
  for (auto missing : {reg::get_value(reg::Hive::current_user, key, "QuorixLauncher"),
                       reg::get_value(reg::Hive::current_user, key + "\\Absent", "QuorixLauncher")}) {
    ASSERT_FALSE(missing);
    EXPECT_TRUE(reg::is_not_found(missing.error())) << missing.error();
  }
  // A second delete of the same value fails as not found instead of succeeding.
  auto again = reg::delete_value(reg::Hive::current_user, key, "QuorixLauncher");
  ASSERT_FALSE(again);
  EXPECT_TRUE(reg::is_not_found(again.error())) << again.error();
}

}  // namespace
