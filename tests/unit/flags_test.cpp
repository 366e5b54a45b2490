#include <gtest/gtest.h>

#include "settings/flags.hpp"

namespace {

using quorix::settings::Flag;
using quorix::settings::flag_value;

TEST(FlagFiles, BothFamiliesReadTheirContentByTheirOwnRule) {
  struct Case {
    std::optional<std::string> content;
    bool opt_in;   // kiosk_on_startup and the other opt-in flags
    bool opt_out;  // steamvr_on_startup and the other opt-out flags
  };
  const Case cases[] = {
      {std::nullopt, false, true}, {"", false, true},        {" ", false, true},  {"0", false, false},
      {"0\n", false, false},       {" 0\r\n", false, false}, {"1", true, true},   {"1\n", true, true},
      {"false", false, true},      {"true", false, true},    {"10", false, true}, {"01", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content ? "content \"" + *c.content + "\"" : "absent");
    for (Flag f : {Flag::kiosk_on_startup, Flag::steamvr_hidden_on_startup, Flag::mouse_control_on_startup})
      EXPECT_EQ(flag_value(f, c.content), c.opt_in);
    for (Flag f : {Flag::steamvr_on_startup, Flag::dnp_hot_folder_on_startup})
      EXPECT_EQ(flag_value(f, c.content), c.opt_out);
  }
}

}  // namespace
