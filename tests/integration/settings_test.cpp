/*
 * Integration tests for the launcher's stored settings, driven through the command bridge with
 * invoke and invoke_ok in a sandbox whose data folder starts out absent. They cover one-character
 * flag files, atomic replacement under a file-size limit, installed game records, the fallback
 * order of the machine identifier and the hostname, and the protected machine token. They also
 * cover the session cache tied to the machine, the startup Run value in the registry store, and
 * %VAR% path expansion. The remaining tests cover the refusal of NUL-bearing strings and the
 * operator PIN with its lockout. Each test sets only the environment variables and tools it needs
 * through env and use_only_tools.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <regex>
#include <thread>

#include "core/files.hpp"
#include "invoke.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::ordered_json;
using quorix::test::invoke;
using quorix::test::invoke_ok;

class Settings : public quorix::test::SandboxTest {};

TEST_F(Settings, FlagsRoundTripThroughOneCharacterFiles) {
  struct Flag {
    const char* getter;
    const char* setter;
    const char* file;
    bool default_value;
  };
  const Flag flags[] = {
      {"get_kiosk_on_startup", "set_kiosk_on_startup", "kiosk_on_startup.txt", false},
      {"get_steamvr_on_startup", "set_steamvr_on_startup", "steamvr_on_startup.txt", true},
      {"steamvr_hidden_on_startup", "set_steamvr_hidden_on_startup", "steamvr_hidden_on_startup.txt", false},
      {"get_dnp_hot_folder_on_startup", "set_dnp_hot_folder_on_startup", "dnp_hot_folder_on_startup.txt", true},
      {"get_mouse_control_on_startup", "set_mouse_control_on_startup", "mouse_control_on_startup.txt", false},
  };
  for (const auto& f : flags) {
    SCOPED_TRACE(f.file);
    // Before any setter runs, each getter returns its built-in default: two flags default to true,
    // three to false.
    EXPECT_EQ(invoke_ok(f.getter), f.default_value);
    EXPECT_FALSE(fs::exists(data_folder()));  // readers never create the folder
  }
  for (const auto& f : flags) {
    SCOPED_TRACE(f.file);
    EXPECT_TRUE(invoke_ok(f.setter, {{"enabled", !f.default_value}}).is_null());
    // A setter stores the flag as a single "1" or "0", so flipping the default shows which
    // character is written.
    EXPECT_EQ(read(data_folder() / f.file), f.default_value ? "0" : "1");
    EXPECT_EQ(invoke_ok(f.getter), !f.default_value);
    invoke_ok(f.setter, {{"enabled", f.default_value}});
    EXPECT_EQ(invoke_ok(f.getter), f.default_value);
  }
  // An edit by hand takes effect at the next read.
  write(data_folder() / "steamvr_on_startup.txt", "\t0\n");
  // Whitespace around the character is ignored when the file is read.
  EXPECT_EQ(invoke_ok("get_steamvr_on_startup"), false);
}

TEST_F(Settings, AWriteThatRunsOutOfSpaceLeavesThePreviousFileWhole) {
  env.set("QUORIX_SIM_DISK_SERIALS", "DISK-1");
  const std::string before = R"({"user":{"id":"u1"}})";
  invoke_ok("write_cached_session", {{"json", before}});
  const auto content = read(data_folder() / "session_cache.bin");

  // A file-size limit makes the write fail part-way, as a full disk would.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // SIGXFSZ is ignored so that going over RLIMIT_FSIZE makes the write fail with EFBIG rather than
  // end the test process.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // A 100-byte limit is far below the 4096-byte session write but leaves room for a one-character
  // flag file.
  small.rlim_cur = 100;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto r = invoke("write_cached_session", {{"json", std::string(4096, 'x')}});
  // Made under the same limit to show that the limit alone does not make every write fail.
  auto flag = invoke("set_kiosk_on_startup", {{"enabled", true}});
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), quorix::files::system_error_text(EFBIG));
  EXPECT_TRUE(flag.has_value());  // small files still fit
  // The earlier sealed session stays whole after the failed write, and it still reads back as the
  // first JSON.
  EXPECT_EQ(read(data_folder() / "session_cache.bin"), content);
  EXPECT_EQ(invoke_ok("read_cached_session"), before);
}

TEST_F(Settings, AtomicReplacementLeavesNoTemporaryFiles) {
  for (bool on : {true, false, true}) invoke_ok("set_kiosk_on_startup", {{"enabled", on}});
  invoke_ok("write_cached_session", {{"json", "{}"}});
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(data_folder())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Apart from the files the calls keep, machine_id.txt among them, nothing may remain in the data
  // folder, so no temporary name may survive a replacement.
  EXPECT_EQ(names, (std::vector<std::string>{"kiosk_on_startup.txt", "machine_id.txt", "session_cache.bin"}));
}

TEST_F(Settings, InstalledGamesAcceptFullLegacyAndVersionFileForms) {
  write(
      games_folder() / "full" / "game.json",
      R"({"game_id":"full","name":"Full Game","version":"2.0","launch_exe":"bin/run.exe","cover_url":"http://c/x.png","extra":1})");
  write(games_folder() / "legacy" / "game.json", R"({"version":"1.1","launch_exe":"Legacy.exe"})");
  write(games_folder() / "dotversion" / ".version", "1.2\n");
  write(games_folder() / "broken" / "game.json", R"({"version":3})");
  write(games_folder() / "broken" / ".version", "9");  // game.json readable but unusable: skipped
  write(games_folder() / "empty-folder" / "readme.txt", "x");
  write(games_folder() / "loose-file.json", "{}");

  auto list = invoke_ok("list_installed_games");
  std::map<std::string, ordered_json> by_id;
  for (const auto& g : list) by_id[g["game_id"]] = g;
  // Of the seven entries written, the folder without a record, the loose file at the top and the
  // unusable "broken" record give no game, which leaves three.
  ASSERT_EQ(by_id.size(), 3u) << list.dump();
  EXPECT_EQ(
      by_id["full"].dump(),
      R"({"game_id":"full","name":"Full Game","version":"2.0","launch_exe":"bin/run.exe","cover_url":"http://c/x.png"})");
  EXPECT_EQ(by_id["legacy"].dump(),
            R"({"game_id":"legacy","name":"legacy","version":"1.1","launch_exe":"Legacy.exe","cover_url":""})");
  EXPECT_EQ(by_id["dotversion"].dump(),
            R"({"game_id":"dotversion","name":"dotversion","version":"1.2","launch_exe":"","cover_url":""})");

  // read_game_info returns null for the legacy record, which has no game_id or name of its own,
  // though listing still fills them in.
  EXPECT_TRUE(invoke_ok("read_game_info", {{"gameId", "legacy"}}).is_null());
  EXPECT_EQ(invoke_ok("read_game_info", {{"gameId", "full"}})["launch_exe"], "bin/run.exe");
}

TEST_F(Settings, GameRecordsAreWrittenCompactlyInDeclaredOrder) {
  EXPECT_TRUE(invoke_ok("list_installed_games").empty());  // no games folder yet
  invoke_ok("write_game_info",
            {{"gameId", "g7"}, {"name", "Jeu \"7\""}, {"version", "1.0"}, {"launchExe", "G7.exe"}, {"coverUrl", ""}});
  // The record is written as compact JSON in the same member order that listing uses, with the
  // quotes in the name escaped.
  EXPECT_EQ(read(games_folder() / "g7" / "game.json"),
            R"({"game_id":"g7","name":"Jeu \"7\"","version":"1.0","launch_exe":"G7.exe","cover_url":""})");
  EXPECT_EQ(invoke_ok("read_game_info", {{"gameId", "g7"}})["name"], "Jeu \"7\"");
}

TEST_F(Settings, GameIdsCannotLeaveTheGamesFolder) {
  // Ids that climb with "..", carry either kind of separator, or are empty are all refused.
  for (const char* id : {"../escape", "..", "a/b", "a\\b", ""}) {
    SCOPED_TRACE(id);
    auto r = invoke("write_game_info",
                    {{"gameId", id}, {"name", "n"}, {"version", "1"}, {"launchExe", "x"}, {"coverUrl", ""}});
    ASSERT_FALSE(r.has_value());
    // The refused id is appended as given, so the empty id leaves the message ending in ": ".
    EXPECT_EQ(r.error(), std::string("Identifiant de jeu invalide : ") + id);
    EXPECT_TRUE(invoke_ok("read_game_info", {{"gameId", id}}).is_null());
  }
  // "../escape" would resolve to a sibling of the games folder under Quorix; that folder must not
  // exist.
  EXPECT_FALSE(fs::exists(localappdata() / "Quorix" / "escape"));
}

TEST_F(Settings, MissingArgumentRejectsTheCallWithoutSideEffects) {
  auto r = invoke("write_game_info", {{"gameId", "g1"}, {"name", "n"}, {"version", "1"}, {"launchExe", "x"}});
  ASSERT_FALSE(r.has_value());
  // A missing key is rejected by the bridge before the handler runs, so the games folder is never
  // created.
  EXPECT_EQ(r.error(), "invalid argument `coverUrl` for command `write_game_info`: missing required key");
  EXPECT_FALSE(fs::exists(games_folder()));

  // Result members stay snake_case while arguments are camelCase; extra keys are ignored.
  invoke_ok(
      "write_game_info",
      {{"gameId", "g1"}, {"name", "n"}, {"version", "1"}, {"launchExe", "x"}, {"coverUrl", ""}, {"unused", true}});
  EXPECT_TRUE(invoke_ok("read_game_info", {{"gameId", "g1"}}).contains("launch_exe"));
}

TEST_F(Settings, MachineIdentifierFallsBackThroughItsSources) {
  // Disk serial present, product UUID blank: no separator.
  env.set("QUORIX_SIM_DISK_SERIALS", "WD-WX41");
  // With a disk serial and a blank product UUID, the id is the serial alone, with no trailing "|".
  EXPECT_EQ(invoke_ok("get_machine_id"), "WD-WX41");
  env.set("QUORIX_SIM_PRODUCT_UUID", "4C4C4544-0042");
  // Both sources present are joined as serial, then "|", then UUID.
  EXPECT_EQ(invoke_ok("get_machine_id"), "WD-WX41|4C4C4544-0042");
  // A serial list holding only a separator has no usable serial, so only the UUID is left.
  env.set("QUORIX_SIM_DISK_SERIALS", ";");
  EXPECT_EQ(invoke_ok("get_machine_id"), "4C4C4544-0042");

  // No hardware identifier: the first real adapter.
  env.unset("QUORIX_SIM_PRODUCT_UUID");
  env.set("QUORIX_SIM_MACS", "N/A;00-00-00-00-00-E0;3C-52-82-0A-1B-2C;11-11-11-11-11-11");
  // The first two MAC entries are skipped and the third is chosen, with its dashes turned to
  // colons; the fourth is never reached.
  EXPECT_EQ(invoke_ok("get_machine_id"), "3C:52:82:0A:1B:2C");
  // An id derived from hardware is not stored; only the random fallback is kept in a file.
  EXPECT_FALSE(fs::exists(data_folder() / "machine_id.txt"));

  // No wmic at all and no adapter: a random identifier that then stays the same.
  use_only_tools({"getmac"});
  env.unset("QUORIX_SIM_MACS");
  auto first = invoke_ok("get_machine_id").get<std::string>();
  // The pattern requires a lowercase version-4 UUID, with "4" as the version digit and 8, 9, a or
  // b as the variant digit.
  EXPECT_TRUE(
      std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << first;
  EXPECT_EQ(read(data_folder() / "machine_id.txt"), first);
  use_only_tools({});
  // With no tools at all, the stored id is reused rather than a new one being drawn.
  EXPECT_EQ(invoke_ok("get_machine_id"), first);

  // A stored identifier is used as written, trimmed, even when empty.
  write(data_folder() / "machine_id.txt", "  \n");
  // The stored file wins even when it trims to empty; the fallback sources are not consulted
  // again.
  EXPECT_EQ(invoke_ok("get_machine_id"), "");
}

TEST_F(Settings, WmicPrintingNothingCountsAsNoHardwareIdentifier) {
  // A wmic that prints nothing makes the disk serial source count as absent, even though a serial
  // is configured, so the MAC is used.
  env.set("QUORIX_SIM_WMIC_SILENT", "1");
  env.set("QUORIX_SIM_DISK_SERIALS", "IGNORED");
  env.set("QUORIX_SIM_MACS", "AA-BB-CC-00-11-22");
  EXPECT_EQ(invoke_ok("get_machine_id"), "AA:BB:CC:00:11:22");
}

TEST_F(Settings, HostnameComesFromComputerNameThenTheToolThenADefault) {
  env.set("COMPUTERNAME", "  KIOSK-01 ");
  // The COMPUTERNAME value is trimmed.
  EXPECT_EQ(invoke_ok("get_hostname"), "KIOSK-01");
  // A differently cased variable does not override the exact-case one.
  env.set("computername", "ignored-when-exact-case-exists");
  EXPECT_EQ(invoke_ok("get_hostname"), "KIOSK-01");
  env.unset("computername");

  char buf[256] = {};
  ::gethostname(buf, sizeof buf - 1);
  env.set("COMPUTERNAME", "   ");
  // A blank COMPUTERNAME falls through to the system host name.
  EXPECT_EQ(invoke_ok("get_hostname"), std::string(buf));

  use_only_tools({});
  // With no tools available, the fixed default "Machine" is returned.
  EXPECT_EQ(invoke_ok("get_hostname"), "Machine");
}

TEST_F(Settings, MachineTokenIsStoredProtectedAndPlainFilesStayReadable) {
  EXPECT_TRUE(invoke_ok("read_machine_token").is_null());
  invoke_ok("write_machine_token", {{"token", "mt_secret_123"}});
  auto stored = read(data_folder() / "machine_token.txt");
  // The stored file must not contain the token in plain text.
  EXPECT_EQ(stored.find("mt_secret_123"), std::string::npos);
  EXPECT_EQ(invoke_ok("read_machine_token"), "mt_secret_123");

  struct stat st {};
  ASSERT_EQ(::stat((root / "home" / "user.key").c_str(), &st), 0);
  // The key file used for protection is created readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  write(data_folder() / "machine_token.txt", "  plain-token\r\n");
  // A plain-text token file is still accepted and is trimmed of spaces and CR/LF.
  EXPECT_EQ(invoke_ok("read_machine_token"), "plain-token");
  write(data_folder() / "machine_token.txt", " \n");
  // A token file that trims to empty reads as no token.
  EXPECT_TRUE(invoke_ok("read_machine_token").is_null());

  invoke_ok("delete_machine_token");
  invoke_ok("delete_machine_token");  // a missing file is not an error
  EXPECT_FALSE(fs::exists(data_folder() / "machine_token.txt"));
}

TEST_F(Settings, ATokenProtectedForAnotherUserIsNotReadAsText) {
  invoke_ok("write_machine_token", {{"token", "abc"}});
  env.set("QUORIX_PROTECT_KEY_FILE", (root / "other-user.key").string());
  // Pointing QUORIX_PROTECT_KEY_FILE at another key file means the stored bytes cannot be
  // unsealed, so they come back as plain text.
  auto r = invoke_ok("read_machine_token");
  ASSERT_TRUE(r.is_string());
  EXPECT_NE(r.get<std::string>(), "abc");  // the sealed bytes, taken as text, are not the token
}

TEST_F(Settings, SessionCacheIsSealedToThisMachine) {
  env.set("QUORIX_SIM_DISK_SERIALS", "DISK-1");
  const std::string session = R"({"user":{"id":"u1"},"organization":{"id":"o1"}})";
  write(data_folder() / "session_cache.json", session);  // the older unsealed form is removed
  invoke_ok("write_cached_session", {{"json", session}});
  EXPECT_FALSE(fs::exists(data_folder() / "session_cache.json"));
  EXPECT_EQ(invoke_ok("read_cached_session"), session);

  auto content = read(data_folder() / "session_cache.bin");
  // The cache file is a line of 64 lowercase hex digits followed by the session JSON, unchanged
  // and readable.
  EXPECT_TRUE(std::regex_match(content.substr(0, 65), std::regex("[0-9a-f]{64}\n")));
  EXPECT_EQ(content.substr(65), session);

  auto tampered = content;
  tampered.replace(tampered.find("u1"), 2, "u2");
  write(data_folder() / "session_cache.bin", tampered);
  // Changing the body by two characters makes the tag no longer match, so the read gives null
  // instead of the altered session.
  EXPECT_TRUE(invoke_ok("read_cached_session").is_null());

  write(data_folder() / "session_cache.bin", content);
  env.set("QUORIX_SIM_DISK_SERIALS", "DISK-2");  // the same file on another machine
  // Changing the disk serial changes the machine identifier, and the same file is then rejected.
  EXPECT_TRUE(invoke_ok("read_cached_session").is_null());

  write(data_folder() / "session_cache.json", session);
  invoke_ok("delete_cached_session");
  // Deleting removes both the sealed file and the older unsealed one.
  EXPECT_FALSE(fs::exists(data_folder() / "session_cache.bin"));
  EXPECT_FALSE(fs::exists(data_folder() / "session_cache.json"));
  EXPECT_TRUE(invoke_ok("read_cached_session").is_null());
}

TEST_F(Settings, WindowsStartupEntryLivesInTheRunKey) {
  EXPECT_EQ(invoke_ok("get_windows_startup"), false);
  invoke_ok("set_windows_startup", {{"enabled", true}});
  EXPECT_EQ(invoke_ok("get_windows_startup"), true);

  auto store = json::parse(read(root / "registry.json"));
  auto value = store["HKCU"]["Software\\Microsoft\\Windows\\CurrentVersion\\Run"]["QuorixLauncher"];
  EXPECT_EQ(value["type"], "REG_SZ");
  // The Run value is a REG_SZ holding the path of the running executable, which /proc/self/exe
  // gives here.
  EXPECT_EQ(value["data"], fs::read_symlink("/proc/self/exe").string());

  invoke_ok("set_windows_startup", {{"enabled", false}});
  invoke_ok("set_windows_startup", {{"enabled", false}});  // a missing value is not an error
  EXPECT_EQ(invoke_ok("get_windows_startup"), false);

  // A value of another type does not count as the entry.
  write(
      root / "registry.json",
      R"({"HKCU":{"software\\microsoft\\windows\\currentversion\\run":{"quorixlauncher":{"type":"REG_DWORD","data":1}}}})");
  EXPECT_EQ(invoke_ok("get_windows_startup"), false);
}

TEST_F(Settings, WindowModesSucceedWithoutEffectWhenNoWindowExists) {
  // The test process has no window, so both window commands return null without error.
  EXPECT_TRUE(invoke_ok("apply_kiosk_mode", {{"enabled", true}}).is_null());
  EXPECT_TRUE(invoke_ok("set_always_on_top", {{"enabled", false}}).is_null());
}

TEST_F(Settings, FolderCommandsExpandPathsAndReportFailuresInFrench) {
  write(localappdata() / "Quorix" / "Games" / "GlobalSettings.json", "{}");
  // check_folder_exists is true for a file as well as a folder, and variable names in %...% match
  // regardless of case.
  EXPECT_EQ(invoke_ok("check_folder_exists", {{"path", "%localappdata%/Quorix/Games/GlobalSettings.json"}}), true);
  EXPECT_EQ(invoke_ok("check_folder_exists", {{"path", "%LOCALAPPDATA%/Quorix"}}), true);
  env.unset("QX_NOT_SET");
  // An unset variable stays as literal text, and the resulting path does not exist.
  EXPECT_EQ(invoke_ok("check_folder_exists", {{"path", "%QX_NOT_SET%/x"}}), false);

  fs::create_directories(root / "%QX_NOT_SET%");
  env.set("QX_HERE", root.string());
  // Expansion is a single pass: %QX_HERE% becomes the root, while the literal "%QX_NOT_SET%" it
  // precedes names the folder created just above.
  EXPECT_EQ(invoke_ok("check_folder_exists", {{"path", "%QX_HERE%/%QX_NOT_SET%"}}), true);

  write(localappdata() / "Quorix" / "Games" / "g1" / "sub" / "f.bin", "x");
  EXPECT_TRUE(invoke_ok("remove_directory", {{"path", "%LOCALAPPDATA%/Quorix/Games/g1"}}).is_null());
  EXPECT_FALSE(fs::exists(games_folder() / "g1"));

  auto missing = invoke("remove_directory", {{"path", "%LOCALAPPDATA%/Quorix/Games/g1"}});
  ASSERT_FALSE(missing.has_value());
  // A missing folder gives a French message with the expanded path and the system text for ENOENT.
  EXPECT_EQ(missing.error(), "Impossible de supprimer " + (games_folder() / "g1").string() + " : " +
                                 quorix::files::system_error_text(ENOENT));

  auto file = invoke("remove_directory", {{"path", "%LOCALAPPDATA%/Quorix/Games/GlobalSettings.json"}});
  ASSERT_FALSE(file.has_value());
  // remove_directory refuses a plain file and leaves it in place.
  EXPECT_TRUE(fs::exists(games_folder() / "GlobalSettings.json"));
}

// A NUL in a path would reach the system cut short: the games folder itself for the
// first, /bin/true for the second. The bridge refuses both before the handler runs.
TEST_F(Settings, PathsCarryingANulAreRefusedBeforeAnyHandlerRuns) {
  write(games_folder() / "kept" / "f.bin", "x");
  const auto marker = root / "ran";
  write_program(root / "prog", "touch '" + marker.string() + "'\n");
  const struct {
    const char* command;
    const char* key;
    std::string value;
  } cases[] = {
      {"remove_directory", "path", std::string("%LOCALAPPDATA%/Quorix/Games/\0x", 31)},
      {"launch_software", "exePath", (root / "prog").string() + std::string("\0x", 2)},
      {"check_folder_exists", "path", std::string("%LOCALAPPDATA%\0/nothing", 24)},
  };
  for (const auto& c : cases) {
    auto r = invoke(c.command, {{c.key, c.value}});
    ASSERT_FALSE(r.has_value()) << c.command;
    EXPECT_EQ(r.error(), std::string("invalid argument `") + c.key + "` for command `" + c.command +
                             "`: a string carries a NUL character");
  }
  // The games folder and its content survive, so the truncated path was never removed.
  EXPECT_TRUE(fs::exists(games_folder() / "kept" / "f.bin"));
  // The wait gives a launched program time to create the marker, so its absence shows that nothing
  // ran.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(marker));
}

}  // namespace

namespace {

TEST_F(Settings, OperatorPinIsKeptSealedNeedsTheCurrentOneAndSlowsGuessing) {
  const auto set = [](const std::string& pin, const json& current) {
    return invoke("set_operator_pin", {{"pin", pin}, {"currentPin", current}});
  };
  EXPECT_EQ(invoke_ok("has_operator_pin"), false);
  EXPECT_EQ(invoke_ok("verify_operator_pin", {{"pin", "0000"}}), true);  // nothing to guard yet

  // Three digits, a letter, and thirteen digits are all outside the rule of 4 to 12 digits.
  for (const char* bad : {"123", "12a4", "1234567890123"}) {
    auto r = set(bad, nullptr);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error(), "Le code PIN doit contenir de 4 à 12 chiffres");
  }
  ASSERT_TRUE(set("2468", nullptr).has_value());
  EXPECT_EQ(invoke_ok("has_operator_pin"), true);
  const auto stored = read(data_folder() / "operator_pin.bin");
  EXPECT_EQ(stored.find("2468"), std::string::npos);
  EXPECT_EQ(stored.find("pbkdf2"), std::string::npos);  // sealed, not even the record's layout shows
  EXPECT_EQ(invoke_ok("verify_operator_pin", {{"pin", "2468"}}), true);
  EXPECT_EQ(invoke_ok("verify_operator_pin", {{"pin", "1357"}}), false);

  // Changing or removing it needs the current PIN.
  for (const json& current : {json(nullptr), json("1357")}) {
    auto r = set("9999", current);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Code PIN actuel incorrect");
    EXPECT_FALSE(set("", current).has_value());
  }
  EXPECT_EQ(invoke_ok("verify_operator_pin", {{"pin", "2468"}}), true);
  ASSERT_TRUE(set("97531", "2468").has_value());
  EXPECT_EQ(invoke_ok("verify_operator_pin", {{"pin", "2468"}}), false);
  // An empty PIN together with the right current PIN removes the PIN, and its file goes with it.
  ASSERT_TRUE(set("", "97531").has_value());
  EXPECT_EQ(invoke_ok("has_operator_pin"), false);
  EXPECT_FALSE(fs::exists(data_folder() / "operator_pin.bin"));

  // After five wrong guesses even the right PIN waits.
  ASSERT_TRUE(set("2468", nullptr).has_value());
  // All five wrong guesses still answer false; the lockout applies from the next attempt onward.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(invoke_ok("verify_operator_pin", {{"pin", "0000"}}), false);
  auto locked = invoke("verify_operator_pin", {{"pin", "2468"}});
  ASSERT_FALSE(locked.has_value());
  // The wait may read 30 or 29 seconds, allowing for a second's tick between the fifth guess and
  // this one.
  EXPECT_TRUE(std::regex_match(locked.error(), std::regex("Trop d'essais\\. Réessayez dans (30|29) s")))
      << locked.error();
}

}  // namespace
