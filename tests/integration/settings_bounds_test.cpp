#include <gtest/gtest.h>

#include <functional>

#include "invoke.hpp"
#include "steamvr/openvr_files.hpp"
#include "vr_sim.hpp"

namespace {

namespace fs = std::filesystem;

class SettingsBounds : public quorix::test::VrSandbox {};

std::string nested_setting(std::size_t depth) {
  return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// A valid settings file of 17.8 MB, over the 16 MiB that a settings file may have.
std::string oversize_settings() {
  return R"({"steamvr":{"mySetting":"KEEP-ME"},"padding":")" + std::string(17'800'000, 'x') + "\"}";
}

// Every writer of SteamVR's settings file refuses a file over the bounds with an error that
// names it, and leaves it byte for byte, with no copy beside it.
TEST_F(SettingsBounds, AFileOverTheBoundsIsNamedAndLeftAsItIs) {
  struct Attack {
    const char* name;
    std::string bytes;
  };
  const Attack attacks[] = {
      {"nested 100,000 deep", nested_setting(100'000)},
      {"nested 20,000 deep", nested_setting(20'000)},
      {"17.8 MB", oversize_settings()},
  };
  struct Writer {
    const char* name;
    std::function<std::expected<void, std::string>()> run;
  };
  const Writer writers[] = {
      {"apply_low_resource_profile",
       [] {
         auto r = quorix::test::invoke("apply_low_resource_profile");
         return r ? std::expected<void, std::string>() : std::unexpected(r.error());
       }},
      {"set_tracker_role",
       [] {
         auto r = quorix::test::invoke("set_tracker_role", {{"serial", "LHR-1"}, {"role", "TrackerRole_Waist"}});
         return r ? std::expected<void, std::string>() : std::unexpected(r.error());
       }},
      {"null driver writer", [this] { return quorix::steamvr::write_null_driver_config(steamvr_root()); }},
  };
  for (const auto& attack : attacks) {
    for (const auto& writer : writers) {
      SCOPED_TRACE(std::string(attack.name) + ", " + writer.name);
      write(settings_file(), attack.bytes);
      const auto done = writer.run();
      ASSERT_FALSE(done);
      EXPECT_NE(done.error().find("steamvr.vrsettings"), std::string::npos) << done.error();
      EXPECT_TRUE(read(settings_file()) == attack.bytes);
      EXPECT_FALSE(fs::exists(fs::path(settings_file()).concat(".malformed")));
    }
  }
}

// The roles remembered beside SteamVR's file are not replaced when they are over the bounds.
TEST_F(SettingsBounds, RememberedRolesOverTheBoundsAreLeftAsTheyAre) {
  const fs::path remembered = data_folder() / "tracker_roles.json";
  const std::string deep = nested_setting(65);
  write(remembered, deep);
  write(settings_file(), "{}");
  const auto set = quorix::test::invoke("set_tracker_role", {{"serial", "LHR-1"}, {"role", "TrackerRole_Waist"}});
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(read(remembered), deep);
  EXPECT_FALSE(fs::exists(fs::path(remembered).concat(".malformed")));
}

}  // namespace
