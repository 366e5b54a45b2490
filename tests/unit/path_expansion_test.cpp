#include <gtest/gtest.h>

#include "core/env.hpp"
#include "test_env.hpp"

namespace {

TEST(PathExpansion, ReplacesKnownNamesAndLeavesTheRest) {
  struct Case {
    const char* input;
    const char* expected;
  };
  quorix::test::ScopedEnv env;
  env.set("QX_BASE", "C:\\Users\\kiosk\\AppData\\Local");
  env.set("QX_A", "%QX_B%");
  env.set("QX_B", "b");
  env.unset("QX_UNSET");

  const Case cases[] = {
      {"%QX_BASE%\\Quorix\\Games\\demo", "C:\\Users\\kiosk\\AppData\\Local\\Quorix\\Games\\demo"},
      {"50%%", "50%%"},
      {"a % b", "a % b"},
      {"%QX_UNSET%\\x", "%QX_UNSET%\\x"},
      {"%qx_base%", "C:\\Users\\kiosk\\AppData\\Local"},  // looked up without regard to case
      {"%QX_B%-%QX_B%", "b-b"},                           // every occurrence, name recorded twice
      {"%%QX_B%", "%%QX_B%"},                             // "%%" is skipped, then a lone "%"
      {"%QX_B%%QX_B%", "bb"},
      {"%QX_A%", "%QX_B%"},           // names come from the original text only
      {"%QX_A%;%QX_B%", "b;b"},       // a later name also replaces what an earlier value brought
      {"%QX_B%;%QX_A%", "b;%QX_B%"},  // but a name already processed is not revisited
      {"no percent", "no percent"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quorix::env::expand_percent_vars(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(PathExpansion, ExactCaseVariableWinsOverOtherCase) {
  quorix::test::ScopedEnv env;
  env.set("qx_mixed", "lower");
  env.set("QX_MIXED", "upper");
  EXPECT_EQ(quorix::env::get("QX_MIXED"), "upper");
  EXPECT_EQ(quorix::env::get("qx_mixed"), "lower");
  env.unset("qx_mixed");
  EXPECT_EQ(quorix::env::get("Qx_Mixed"), "upper");
}

}  // namespace
