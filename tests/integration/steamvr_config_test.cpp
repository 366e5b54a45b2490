/*
 * Tests how SteamVR configuration is written: write_null_driver_config's merge of
 * steamvr.vrsettings, the OpenVR paths file and the room file, the apply_low_resource_profile
 * command through live settings or the settings file, and reset_steamvr_config. The fixture clears
 * the restart flag on SetUp and TearDown. TearDown also reinstalls the real live-settings opener,
 * so a fake that one test sets does not carry over. FakeLiveSettings keeps "section.key" entries
 * in memory, seeded from low_resource_profile, and can be made to fail chosen reads; each test
 * installs it through set_live_settings_opener.
 */
#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "app/command_table.hpp"
#include "event_log.hpp"
#include "invoke.hpp"
#include "steamvr/live_settings.hpp"
#include "steamvr/low_resource_profile.hpp"
#include "steamvr/openvr_files.hpp"
#include "steamvr/restart_flag.hpp"
#include "steamvr/vrserver.hpp"
#include "steamvr_sim.hpp"
#include "vr/live_settings.hpp"

namespace {

namespace fs = std::filesystem;
namespace steamvr = quorix::steamvr;
using quorix::json;
using quorix::test::EventLog;
using quorix::test::invoke;
using quorix::test::invoke_ok;

// The steamvr section's members in byte order, as written when no usable steamvr object existed
// before the merge.
const std::vector<std::string> null_driver_steamvr_keys = {"activateMultipleDrivers",
                                                           "allowDisplayLockedMode",
                                                           "enableHomeApp",
                                                           "firstTimeUseComplete",
                                                           "forcedDriver",
                                                           "hasSeenRoomSetup",
                                                           "mirrorView",
                                                           "motionSmoothing",
                                                           "neverKillProcesses",
                                                           "renderTargetMultiplier",
                                                           "requireHmd",
                                                           "showAdvancedSettings",
                                                           "startDashboardFromAppLaunch",
                                                           "supersampleScale"};

// Member names in the object's own iteration order, so comparisons also check the order written.
std::vector<std::string> keys_of(const json& object) {
  std::vector<std::string> out;
  for (const auto& [k, _] : object.items()) out.push_back(k);
  return out;
}

class SteamVrConfig : public quorix::test::SteamVrSandbox {
 protected:
  void SetUp() override {
    SteamVrSandbox::SetUp();
    steamvr::clear_restart_needed();
    // The real opener is installed once, as a program's wiring does; a test's fake comes after.
    quorix::test::wire_once();
  }
  void TearDown() override {
    quorix::vr::install_live_settings_opener();
    steamvr::clear_restart_needed();
    SteamVrSandbox::TearDown();
  }
  fs::path config() const { return localappdata() / "openvr" / "config"; }
  fs::path settings_file() const { return config() / "steamvr.vrsettings"; }
  fs::path room_file() const { return config() / "chaperone_info.vrchap"; }
  json read_json(const fs::path& p) { return json::parse(read(p)); }
};

// Each case starts with no openvr folder and, if given, a prior settings file; the checks after
// the case's own one hold for every case.
TEST_F(SteamVrConfig, TheNullDriverMergeKeepsWhatItDoesNotOwn) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // the settings file, absent when nullopt
    std::function<void(const json&)> check;
  };
  const Case cases[] = {
      {"no file", std::nullopt,
       [](const json& s) {
         // Without a prior file, exactly these six sections are written, in this order.
         EXPECT_EQ(keys_of(s), (std::vector<std::string>{"dashboard", "direct_mode", "driver_null", "input",
                                                         "notifications", "steamvr"}));
       }},
      {"other sections kept", R"({"trackers": {"/devices/htc/vive_tracker1": "TrackerRole_Waist"}})",
       [](const json& s) { EXPECT_EQ(s.at("trackers").at("/devices/htc/vive_tracker1"), "TrackerRole_Waist"); }},
      {"steamvr as a string", R"({"steamvr": "broken"})",
       [](const json& s) { EXPECT_EQ(keys_of(s.at("steamvr")), null_driver_steamvr_keys); }},
      {"own keys overwritten, others kept", R"({"steamvr": {"requireHmd": true, "custom": 7}})",
       [](const json& s) {
         EXPECT_EQ(s.at("steamvr").at("requireHmd"), false);
         EXPECT_EQ(s.at("steamvr").at("custom"), 7);
       }},
      {"not JSON", "{oops", [](const json& s) { EXPECT_EQ(s.at("driver_null").at("enable"), true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(localappdata() / "openvr");
    if (c.before) write(settings_file(), *c.before);
    steamvr::write_null_driver_config(localappdata() / "Quorix" / "SteamVR");
    const json s = read_json(settings_file());
    c.check(s);
    EXPECT_EQ(s.at("driver_null").at("windowX"), -32000);
    EXPECT_TRUE(s.at("steamvr").at("supersampleScale").is_number_float());
    EXPECT_TRUE(s.at("driver_null").at("displayFrequency").is_number_integer());
    EXPECT_EQ(s.at("steamvr").at("forcedDriver"), "null");
    EXPECT_EQ(s.at("notifications").at("DoNotDisturb"), true);
  }
}

TEST_F(SteamVrConfig, ThePathsFileNamesTheCopyAndIsWrittenSortedWithTwoSpaces) {
  const fs::path copy = localappdata() / "Quorix" / "SteamVR";
  write(settings_file(), R"({"notifications": {"alpha": 1}})");
  steamvr::write_null_driver_config(copy);
  const auto base = localappdata() / "openvr";
  // The exact bytes expected: two-space indent, members sorted, external_drivers null, version 1
  // and a trailing newline; config and log point under the openvr folder and runtime at the given
  // copy.
  const std::string expected = "{\n  \"config\": [\n    \"" + (base / "config").string() +
                               "\"\n  ],\n  \"external_drivers\": null,\n  \"jsonid\": \"vrpathreg\",\n  \"log\": [\n"
                               "    \"" +
                               (base / "logs").string() + "\"\n  ],\n  \"runtime\": [\n    \"" + copy.string() +
                               "\"\n  ],\n  \"version\": 1\n}\n";
  EXPECT_EQ(read(base / "openvrpaths.vrpath"), expected);
  // The log folder named in the paths file is created too.
  EXPECT_TRUE(fs::is_directory(base / "logs"));
  // Members sorted by byte order: upper case before lower case.
  const std::string settings = read(settings_file());
  EXPECT_NE(settings.find("\"notifications\": {\n    \"DoNotDisturb\": true,\n    \"alpha\": 1\n  }"),
            std::string::npos)
      << settings;
  EXPECT_TRUE(settings.starts_with("{\n  \"dashboard\": {\n    \"enableDashboard\": false\n  },")) << settings;
}

// A room file is kept byte for byte only when universes is a non-empty array; a missing, empty,
// non-array or unparsable one is replaced by a single default universe.
TEST_F(SteamVrConfig, AnExistingRoomIsKeptAndAnEmptyOneReplaced) {
  const std::string one_universe = R"({"jsonid":"chaperone_info","universes":[{"universeID":"42"}],"version":5})";
  struct Case {
    const char* name;
    std::optional<std::string> before;
    bool kept;
  };
  const Case cases[] = {
      {"no room file", std::nullopt, false},
      {"one universe", one_universe, true},
      {"empty universes", R"({"jsonid":"chaperone_info","universes":[],"version":5})", false},
      {"universes not an array", R"({"universes":{"a":1}})", false},
      {"not JSON", "[", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(localappdata() / "openvr");
    if (c.before) write(room_file(), *c.before);
    steamvr::write_null_driver_config(localappdata() / "SteamVR");
    if (c.kept) {
      EXPECT_EQ(read(room_file()), *c.before);
      continue;
    }
    const json room = read_json(room_file());
    EXPECT_EQ(room.at("jsonid"), "chaperone_info");
    EXPECT_EQ(room.at("version"), 5);
    ASSERT_EQ(room.at("universes").size(), 1u);
    const json& u = room.at("universes")[0];
    EXPECT_EQ(u.at("universeID"), "0");
    EXPECT_EQ(u.at("time"), "Quorix auto-setup");
    EXPECT_EQ(u.at("play_area"), json({2.0, 2.0}));
    EXPECT_EQ(u.at("standing").at("translation"), json({0.0, 1.0, 0.0}));
    EXPECT_TRUE(u.at("collision_bounds").empty());
  }
}

// The running SteamVR's settings, held in memory; every entry of the profile starts at its
// value unless a test changes it.
class FakeLiveSettings : public steamvr::LiveSettings {
 public:
  using Value = std::variant<bool, std::int32_t, float, std::string>;
  // Values keyed "section.key", as made by name().
  std::map<std::string, Value> values;
  // Entries whose reads fail with the given code, checked before values.
  std::map<std::string, int> failing_reads;
  // Each key set, in call order, including when the value did not change.
  std::vector<std::string> writes;

  // One value per profile entry; string_view values become std::string so the variant owns its
  // text, the other alternatives are stored as they are.
  FakeLiveSettings() {
    for (const auto& e : steamvr::low_resource_profile())
      values[name(e.section, e.key)] = std::visit(
          [](auto v) -> Value {
            if constexpr (std::is_same_v<decltype(v), std::string_view>)
              return std::string(v);
            else
              return v;
          },
          e.value);
  }
  static std::string name(std::string_view s, std::string_view k) { return std::string(s) + "." + std::string(k); }

  template <class T>
  std::expected<T, int> get(const std::string& s, const std::string& k) {
    if (auto f = failing_reads.find(name(s, k)); f != failing_reads.end()) return std::unexpected(f->second);
    auto it = values.find(name(s, k));
    // A missing entry or one held as another type fails with code 2.
    if (it == values.end() || !std::holds_alternative<T>(it->second)) return std::unexpected(2);
    return std::get<T>(it->second);
  }
  template <class T>
  std::expected<void, int> set(const std::string& s, const std::string& k, T v) {
    writes.push_back(name(s, k));
    values[name(s, k)] = v;
    return {};
  }
  std::expected<bool, int> get_bool(const std::string& s, const std::string& k) override { return get<bool>(s, k); }
  std::expected<std::int32_t, int> get_int32(const std::string& s, const std::string& k) override {
    return get<std::int32_t>(s, k);
  }
  std::expected<float, int> get_float(const std::string& s, const std::string& k) override { return get<float>(s, k); }
  std::expected<std::string, int> get_string(const std::string& s, const std::string& k) override {
    return get<std::string>(s, k);
  }
  std::expected<void, int> set_bool(const std::string& s, const std::string& k, bool v) override {
    return set(s, k, v);
  }
  std::expected<void, int> set_int32(const std::string& s, const std::string& k, std::int32_t v) override {
    return set(s, k, v);
  }
  std::expected<void, int> set_float(const std::string& s, const std::string& k, float v) override {
    return set(s, k, v);
  }
  std::expected<void, int> set_string(const std::string& s, const std::string& k, const std::string& v) override {
    return set(s, k, v);
  }
  // Removal does nothing and reports success.
  std::expected<void, int> remove_key(const std::string&, const std::string&) override { return {}; }
};

TEST_F(SteamVrConfig, TheLiveProfileWritesOnlyWhatDiffersAndMarksRestartsOnlyForThose) {
  start_vrserver();
  struct Case {
    const char* name;
    std::function<void(FakeLiveSettings&)> setup;
    std::vector<std::string> writes;
    int applied;
    bool restart;
  };
  // With every entry readable, 29 count as applied; a failed read or a non-UTF-8 string is skipped
  // and drops the count to 28. Only the requireHmd and forcedDriver differences ask for a restart,
  // and a float within the tolerance is left alone.
  const Case cases[] = {
      {"all set already", [](FakeLiveSettings&) {}, {}, 29, false},
      {"home app differs",
       [](FakeLiveSettings& f) { f.values["steamvr.enableHomeApp"] = true; },
       {"steamvr.enableHomeApp"},
       29,
       false},
      {"headset requirement differs",
       [](FakeLiveSettings& f) { f.values["steamvr.requireHmd"] = true; },
       {"steamvr.requireHmd"},
       29,
       true},
      {"float within the tolerance",
       [](FakeLiveSettings& f) { f.values["steamvr.supersampleScale"] = 0.50000005f; },
       {},
       29,
       false},
      {"float beyond it",
       [](FakeLiveSettings& f) { f.values["steamvr.supersampleScale"] = 0.5001f; },
       {"steamvr.supersampleScale"},
       29,
       false},
      {"string differs",
       [](FakeLiveSettings& f) { f.values["steamvr.forcedDriver"] = std::string("lighthouse"); },
       {"steamvr.forcedDriver"},
       29,
       true},
      {"unreadable entry skipped",
       [](FakeLiveSettings& f) { f.failing_reads["steamvr.loggingLevel"] = 3; },
       {},
       28,
       false},
      {"string not UTF-8 skipped",
       [](FakeLiveSettings& f) { f.values["steamvr.forcedDriver"] = std::string("\xff"); },
       {},
       28,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs with the flag first clear, then set, to show the live path only ever raises
    // the flag: the expectation is flag_before || c.restart.
    for (const bool flag_before : {false, true}) {
      if (flag_before)
        steamvr::mark_restart_needed();
      else
        steamvr::clear_restart_needed();
      // Shared so the opener can copy it on every opening while the test keeps the original
      // unchanged.
      auto owner = std::make_shared<FakeLiveSettings>();
      c.setup(*owner);
      // Each opening hands out a copy, which reports its writes when it is closed.
      std::vector<std::string> writes;
      steamvr::set_live_settings_opener([owner, &writes]() -> std::unique_ptr<steamvr::LiveSettings> {
        struct Recording : FakeLiveSettings {
          std::vector<std::string>* sink;
          // The destructor copies this opening's writes into the test's vector, so writes holds
          // those of the last closed opening.
          ~Recording() override { *sink = this->writes; }
        };
        auto r = std::make_unique<Recording>();
        // Assigning through the base copies values, failing_reads and writes from owner without
        // touching sink.
        static_cast<FakeLiveSettings&>(*r) = *owner;
        r->sink = &writes;
        return r;
      });
      steamvr::invalidate_vrserver_check();
      EXPECT_EQ(invoke_ok("apply_low_resource_profile"),
                quorix::ordered_json({{"applied", c.applied}, {"needs_steamvr_restart", c.restart}}));
      EXPECT_EQ(writes, c.writes);
      EXPECT_EQ(steamvr::restart_needed(), flag_before || c.restart);
      // A working live path must leave no settings file behind.
      EXPECT_FALSE(fs::exists(settings_file())) << "the live path must not fall back to the file";
    }
  }
}

TEST_F(SteamVrConfig, TheFileFallbackKeepsOtherSectionsAndNeverOverwritesAMalformedFile) {
  // SteamVR is not running: the file is used even though live settings could be opened.
  steamvr::set_live_settings_opener([] { return std::unique_ptr<steamvr::LiveSettings>(new FakeLiveSettings); });
  steamvr::invalidate_vrserver_check();

  steamvr::mark_restart_needed();
  write(settings_file(), R"({"trackers": {"/devices/htc/vive_tracker1": "TrackerRole_Waist"}, "steamvr": "x"})");
  // The file path also clears a raised restart flag and counts all 29 entries as applied.
  EXPECT_EQ(invoke_ok("apply_low_resource_profile"),
            quorix::ordered_json({{"applied", 29}, {"needs_steamvr_restart", false}}));
  EXPECT_FALSE(steamvr::restart_needed());
  const json s = read_json(settings_file());
  EXPECT_EQ(s.at("trackers").at("/devices/htc/vive_tracker1"), "TrackerRole_Waist");
  for (const auto& e : steamvr::low_resource_profile()) {
    const json& v = s.at(std::string(e.section)).at(std::string(e.key));
    std::visit(
        [&](auto want) {
          if constexpr (std::is_same_v<decltype(want), std::string_view>)
            EXPECT_EQ(v, std::string(want));
          else if constexpr (std::is_same_v<decltype(want), float>)
            EXPECT_DOUBLE_EQ(v.get<double>(), want);
          else
            EXPECT_EQ(v, want);
        },
        e.value);
  }
  // After the profile, displayFrequency is written as a float, 60.0.
  EXPECT_EQ(s.at("driver_null").at("displayFrequency").dump(), "60.0");

  // A file that fails to parse is reported with the given prefix and left exactly as it was.
  const std::string malformed = "{\"steamvr\": {\"requireHmd\": tru";
  write(settings_file(), malformed);
  auto r = invoke("apply_low_resource_profile");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("steamvr.vrsettings malformé : ")) << r.error();
  EXPECT_EQ(read(settings_file()), malformed);
}

TEST_F(SteamVrConfig, WithoutAnySettingsFileNothingIsApplied) {
  steamvr::mark_restart_needed();
  // With no settings file nothing is applied, the restart flag is cleared and no file is created.
  EXPECT_EQ(invoke_ok("apply_low_resource_profile"),
            quorix::ordered_json({{"applied", 0}, {"needs_steamvr_restart", false}}));
  EXPECT_FALSE(steamvr::restart_needed());
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(SteamVrConfig, AResetWithoutRestartRewritesTheConfigurationAndLeavesSteamVrStopped) {
  // Installs the simulated SteamVR so the reset can find the copy it writes into the paths file.
  const auto win64 = quorix::test::install_sim_steamvr(localappdata());
  write(settings_file(), R"({"steamvr": {"custom": 1}})");
  write(room_file(), R"({"universes":[{"universeID":"42"}]})");

  EventLog log;
  ASSERT_TRUE(invoke("reset_steamvr_config", {{"restart", false}}).has_value());
  std::vector<std::pair<std::string, std::string>> steps;
  for (const auto& p : log.named("steamvr_startup")) steps.emplace_back(p.at("status"), p.at("message"));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"stopping", "Arrêt de SteamVR…"},
      {"checking", "Suppression de l'ancienne configuration…"},
      {"checking", "Recherche du dossier SteamVR…"},
      {"checking", "Application de la configuration null driver…"},
      {"ready", "Configuration SteamVR réinitialisée"}};
  // The reset reports these startup steps in this order, ending with ready and no start step since
  // restart is false.
  EXPECT_EQ(steps, expected);
  EXPECT_FALSE(read_json(settings_file()).at("steamvr").contains("custom"));
  // The room named "42" does not survive: the old configuration is removed before the default room
  // is written.
  EXPECT_EQ(read_json(room_file()).at("universes")[0].at("universeID"), "0");
  const json paths = read_json(localappdata() / "openvr" / "openvrpaths.vrpath");
  EXPECT_EQ(paths.at("runtime")[0], (localappdata() / "Quorix" / "SteamVR").string());
  steamvr::invalidate_vrserver_check();
  EXPECT_FALSE(steamvr::vrserver_running());
}

TEST_F(SteamVrConfig, AResetWithoutSteamVrFailsAfterRemovingTheOldFiles) {
  write(settings_file(), "{}");
  EventLog log;
  auto r = invoke("reset_steamvr_config", {{"restart", true}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "SteamVR introuvable");
  // The event adds advice to install from the Logiciels tab, while the returned error is only the
  // short message.
  EXPECT_EQ(log.named("steamvr_startup").back().at("message"),
            "SteamVR introuvable. Installez-le depuis l'onglet Logiciels.");
  // Old files are removed before SteamVR is searched for, so the settings file is gone even though
  // the reset failed.
  EXPECT_FALSE(fs::exists(settings_file()));
}

}  // namespace
