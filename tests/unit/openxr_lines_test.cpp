/*
 * Checks the OpenXR line protocol. apply_line parses a text line and stores a role's button bits
 * in the vr extra-button table, and extra_buttons reads them back by role name. A state line is
 * "OXR", a role and four button fields. The exact word "OXR-RESET" clears every role. state_line
 * writes lines that parse_line reads back as the same values. The fixture empties the shared table
 * before and after each test, so no role carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include "openxr/line_protocol.hpp"
#include "openxr/roles.hpp"
#include "vr/extra_buttons.hpp"

namespace {

namespace openxr = quorix::openxr;
namespace vr = quorix::vr;

constexpr std::uint32_t nothing_down = 0;

class OpenXrLines : public ::testing::Test {
 protected:
  // The extra-button table lives outside the test object, so it is cleared on both sides of every
  // test.
  void SetUp() override { vr::clear_extra_buttons(); }
  void TearDown() override { vr::clear_extra_buttons(); }
};

TEST_F(OpenXrLines, StateLinesSetOnlyWhatTheyExactlySay) {
  struct Case {
    const char* line;
    const char* role;
    std::optional<std::uint32_t> bits;  // nullopt: the role stays unreported
  };
  // Fields may be split by tabs and repeated spaces. A field other than a plain 0 or 1 counts as
  // not pressed. A wrong field count, a missing or wrongly cased prefix, the role hmd, or a role
  // in another case leaves the role unreported.
  const Case cases[] = {
      {"OXR waist 1 0 0 0", "waist", vr::extra_trigger},
      {"OXR chest 0 1 0 1", "chest", vr::extra_grip | vr::extra_system},
      {"OXR left_foot 1 1 1 1", "left_foot", vr::extra_trigger | vr::extra_grip | vr::extra_menu | vr::extra_system},
      {"OXR handheld_object 0 0 1 0", "handheld_object", vr::extra_menu},
      {"OXR keyboard 0 0 0 0", "keyboard", nothing_down},
      {"OXR  camera\t1 0 0 0 ", "camera", vr::extra_trigger},
      {"OXR waist true 0 0 0", "waist", nothing_down},
      {"OXR waist 01 1.0 yes -1", "waist", nothing_down},
      {"OXR waist 1 0", "waist", std::nullopt},
      {"OXR waist 1 0 0 0 1", "waist", std::nullopt},
      {"OXR waist 1 0 0", "waist", std::nullopt},
      {"OXR", "waist", std::nullopt},
      {"OXRwaist 1 0 0 0", "waist", std::nullopt},
      {"oxr waist 1 0 0 0", "waist", std::nullopt},
      {"XR waist 1 0 0 0", "waist", std::nullopt},
      {"OXR hmd 1 0 0 0", "hmd", std::nullopt},
      {"OXR Waist 1 0 0 0", "Waist", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Clearing per case makes a refused line read as nullopt rather than as the previous case's
    // bits.
    vr::clear_extra_buttons();
    openxr::apply_line(c.line);
    EXPECT_EQ(vr::extra_buttons(c.role), c.bits);
  }
}

TEST_F(OpenXrLines, ResetForgetsEveryRoleAtOnce) {
  // Every role gets trigger and grip down, so each one has a value that the reset must remove.
  for (auto role : openxr::tracker_roles) openxr::apply_line(openxr::state_line(role, {true, true, false, false}));
  // The trailing space makes this line something other than the reset word, so waist keeps trigger
  // | grip.
  openxr::apply_line("OXR-RESET ");
  EXPECT_EQ(vr::extra_buttons("waist"), vr::extra_trigger | vr::extra_grip) << "only the exact word resets";
  openxr::apply_line("OXR-RESET");
  // After the reset each role reads as unreported (an empty optional), not as zero bits.
  for (auto role : openxr::tracker_roles) EXPECT_FALSE(vr::extra_buttons(std::string(role))) << role;
}

TEST_F(OpenXrLines, WrittenLinesReadBackAsTheirValues) {
  const openxr::ButtonValues all[] = {
      {false, false, false, false}, {true, false, false, false}, {false, true, false, false},
      {false, false, true, false},  {false, false, false, true}, {true, true, true, true},
  };
  for (const auto& values : all) {
    const std::string line = openxr::state_line("right_knee", values);
    SCOPED_TRACE(line);
    ASSERT_TRUE(line.ends_with('\n'));
    // state_line ends its line with a line feed, which is stripped before the text goes to
    // parse_line.
    const auto parsed = openxr::parse_line(std::string_view(line).substr(0, line.size() - 1));
    const auto* state = std::get_if<openxr::RoleState>(&parsed);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->role, "right_knee");
    // The four values map in order to trigger, grip, menu and system. For example, {true, true,
    // true, true} must give all four bits.
    EXPECT_EQ(state->bits, (values[0] ? vr::extra_trigger : 0u) | (values[1] ? vr::extra_grip : 0u) |
                               (values[2] ? vr::extra_menu : 0u) | (values[3] ? vr::extra_system : 0u));
  }
}

}  // namespace
