/*
 * Checks the installed-software commands against a registry that is read from a JSON store in the
 * sandbox, with HKLM entries under both the 64-bit Uninstall path and its WOW6432Node counterpart.
 * The fixture fills the store with entries that exercise name matching, typed values (REG_SZ,
 * REG_EXPAND_SZ, REG_DWORD, REG_MULTI_SZ, raw hex), blank strings and names found in both views.
 * The tests compare single lookups, batch lookups and the sorted name list, then rerun with a
 * store that is not valid JSON.
 */
#include <gtest/gtest.h>

#include "invoke.hpp"
#include "test_env.hpp"

namespace {

using quorix::json;
using quorix::test::invoke_ok;

// Registry path prefixes of the two Uninstall views; each entry's key is appended to one of them.
constexpr const char* wide = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* narrow = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Wraps a string as a REG_SZ value in the store's {type, data} form.
json sz(const std::string& s) { return {{"type", "REG_SZ"}, {"data", s}}; }

class Inventory : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    json hklm = json::object();
    // Stores the values under the view prefix plus the key, e.g. wide followed by "{A}".
    auto entry = [&](const char* view, const std::string& key, json values) { hklm[std::string(view) + key] = values; };
    // Shows which fields come back as stored: the padded InstallLocation keeps its spaces, the
    // blank UninstallString becomes null, and the REG_EXPAND_SZ quiet string is returned
    // unexpanded.
    entry(wide, "{A}",
          {{"DisplayName", sz("SteamVR")},
           {"DisplayVersion", sz("2.0")},
           {"InstallLocation", sz("  C:\\SteamVR  ")},
           {"UninstallString", sz("   ")},
           {"QuietUninstallString", {{"type", "REG_EXPAND_SZ"}, {"data", "%ProgramFiles%\\u.exe /S"}}}});
    // Has a name but no version and shares its name with {K} in the other view; the lookup answers
    // with this entry and the placeholder version.
    entry(wide, "{B}", {{"DisplayName", sz("Zeta Tool")}});
    // A DWORD version is not taken as a version string, so the lookup falls back to the
    // placeholder.
    entry(wide, "{C}", {{"DisplayName", sz("alpha")}, {"DisplayVersion", {{"type", "REG_DWORD"}, {"data", 3}}}});
    // Without a DisplayName this entry never matches and is never listed.
    entry(wide, "{D}", {{"DisplayVersion", sz("9.9")}});
    // A DWORD name is not a name either: this entry is left out of the name list.
    entry(wide, "{E}", {{"DisplayName", {{"type", "REG_DWORD"}, {"data", 1}}}});
    // The multi-string name is joined with a newline, which is how the pattern "multi\nline" finds
    // it and how it appears in the list.
    entry(wide, "{F}", {{"DisplayName", {{"type", "REG_MULTI_SZ"}, {"data", {"Multi", "Line"}}}}});
    entry(wide, "{G}", {{"DisplayName", sz("Écran Tactile Pilote")}, {"DisplayVersion", sz("3.1")}});
    // "Bad" then an unpaired surrogate, then two trailing NULs, as raw UTF-16LE.
    entry(wide, "{H}", {{"DisplayName", {{"type", "REG_SZ"}, {"hex", "42006100640000d800000000"}}}});
    // A name made only of blanks is skipped.
    entry(wide, "{I}", {{"DisplayName", sz("   ")}});
    // Same name as {A} but in the 32-bit view with an older version; the 64-bit answer must win.
    entry(narrow, "{A32}", {{"DisplayName", sz("SteamVR")}, {"DisplayVersion", sz("1.0")}});
    entry(narrow, "{J}",
          {{"DisplayName", sz("DNP HotFolderPrint")},
           {"DisplayVersion", sz("1.5")},
           {"UninstallString", sz("MsiExec.exe /I{1234}")}});
    entry(narrow, "{K}", {{"DisplayName", sz("Zeta Tool")}, {"DisplayVersion", sz("0.1")}});
    // HKCU is present but empty.
    json store = {{"HKLM", hklm}, {"HKCU", json::object()}};
    write(root / "registry.json", store.dump());
  }
};

TEST_F(Inventory, SingleSearchTakesTheFirstMatchSixtyFourBitFirst) {
  struct Case {
    const char* pattern;
    const char* expected;  // dumped details, or "null"
  };
  // Matching ignores case, accented letters included ("écran tactile" finds "Écran Tactile
  // Pilote"), and the empty pattern matches the first named entry, {A}; "steamvr " with its
  // trailing space matches nothing because the pattern is not trimmed.
  const Case cases[] = {
      {"steamvr",
       R"({"version":"2.0","install_location":"  C:\\SteamVR  ","uninstall_string":null,"quiet_uninstall_string":"%ProgramFiles%\\u.exe /S"})"},
      {"",
       R"({"version":"2.0","install_location":"  C:\\SteamVR  ","uninstall_string":null,"quiet_uninstall_string":"%ProgramFiles%\\u.exe /S"})"},
      {"ZETA",
       R"({"version":"installé","install_location":null,"uninstall_string":null,"quiet_uninstall_string":null})"},
      {"ALPHA",
       R"({"version":"installé","install_location":null,"uninstall_string":null,"quiet_uninstall_string":null})"},
      {"hotfolder",
       R"({"version":"1.5","install_location":null,"uninstall_string":"MsiExec.exe /I{1234}","quiet_uninstall_string":null})"},
      {"écran tactile",
       R"({"version":"3.1","install_location":null,"uninstall_string":null,"quiet_uninstall_string":null})"},
      {"multi\nline",
       R"({"version":"installé","install_location":null,"uninstall_string":null,"quiet_uninstall_string":null})"},
      {"steamvr ", "null"},
      {"nothing like it", "null"},
  };
  for (const auto& c : cases) {
    // Comparing the dump checks the key order and every null field, not just the version.
    EXPECT_EQ(invoke_ok("get_software_details", {{"displayNamePattern", c.pattern}}).dump(), c.expected) << c.pattern;
  }
  // This command answers only the version string, or null when nothing matches.
  EXPECT_EQ(invoke_ok("check_software_version_by_name", {{"displayNamePattern", "Zeta"}}), "installé");
  EXPECT_EQ(invoke_ok("check_software_version_by_name", {{"displayNamePattern", "SteamVR"}}), "2.0");
  EXPECT_TRUE(invoke_ok("check_software_version_by_name", {{"displayNamePattern", "absent"}}).is_null());
}

TEST_F(Inventory, BatchSearchAnswersEveryDistinctPatternWithTheSixtyFourBitAnswerFirst) {
  // An empty pattern list gives an empty object rather than null.
  EXPECT_EQ(invoke_ok("batch_get_software_details", {{"patterns", json::array()}}).dump(), "{}");
  auto out = invoke_ok("batch_get_software_details",
                       {{"patterns", {"SteamVR", "SteamVR", "hotfolder", "Zeta", "ÉCRAN", "missing"}}});
  // The repeated SteamVR pattern collapses into one key, so six patterns give five keys, each
  // spelled as the caller gave it, e.g. "ÉCRAN".
  ASSERT_EQ(out.size(), 5u) << out.dump();
  EXPECT_EQ(out["SteamVR"]["version"], "2.0");
  EXPECT_EQ(out["hotfolder"]["version"], "1.5");
  EXPECT_EQ(out["Zeta"]["version"], "installé");
  EXPECT_EQ(out["ÉCRAN"]["version"], "3.1");
  EXPECT_TRUE(out["missing"].is_null());
  // The batch answers exactly what the single search answers.
  for (const char* p : {"SteamVR", "hotfolder", "Zeta"})
    EXPECT_EQ(out[p], invoke_ok("get_software_details", {{"displayNamePattern", p}})) << p;
}

TEST_F(Inventory, NamesAreSortedByteWiseWithoutDuplicates) {
  auto names = invoke_ok("list_installed_software_names");
  std::vector<std::string> got = names.get<std::vector<std::string>>();
  // Byte order puts every upper-case initial before "alpha", and the É name, whose first byte is
  // above ASCII, last; SteamVR and Zeta Tool appear once despite two entries each, and {H}
  // survives with its bad code unit replaced and its trailing NULs dropped.
  EXPECT_EQ(got, (std::vector<std::string>{"Bad\xEF\xBF\xBD", "DNP HotFolderPrint", "Multi\nLine", "SteamVR",
                                           "Zeta Tool", "alpha",
                                           "\xC3\x89"
                                           "cran Tactile Pilote"}));
}

TEST_F(Inventory, MissingViewsAndAMissingStoreAnswerNothing) {
  // A store that cannot be parsed behaves as if both views were missing: lookups answer null and
  // the list is empty, without the commands failing.
  write(root / "registry.json", "not json");
  EXPECT_TRUE(invoke_ok("get_software_details", {{"displayNamePattern", ""}}).is_null());
  EXPECT_TRUE(invoke_ok("list_installed_software_names").empty());
  EXPECT_TRUE(invoke_ok("batch_get_software_details", {{"patterns", {"a"}}})["a"].is_null());
}

}  // namespace
