/*
 * Checks how an installer console's output becomes progress. TerminalLines cuts raw byte chunks
 * into plain lines, and SteamCmdProgress maps each line to phase, percentage and size reports. The
 * free functions phase_of, percentage_of, is_self_update, byte_counts_of and format_size are
 * checked on their own first. A scripted run then checks how SteamCmdProgress combines them and
 * which lines it keeps.
 */
#include <gtest/gtest.h>

#include "software/steamcmd_progress.hpp"
#include "software/terminal_lines.hpp"

namespace {

using quorix::software::byte_counts_of;
using quorix::software::format_size;
using quorix::software::is_self_update;
using quorix::software::percentage_of;
using quorix::software::phase_of;
using quorix::software::ProgressReport;
using quorix::software::SteamCmdProgress;
using quorix::software::TerminalLines;
using Kind = ProgressReport::Kind;
using Lines = std::vector<std::string>;

// The table fixes the byte rules. CR, LF and CR LF each end a line, and empty lines vanish. CSI,
// OSC (ended by BEL or ESC \) and two-byte escapes are removed. Other control bytes, DEL and bytes
// above 0x7F are dropped.
TEST(TerminalLines, TheByteRulesGivePlainLines) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    Lines lines;
    std::optional<std::string> pending;
  };
  // 4096 bytes is the longest line kept. One byte more and the 4096 held bytes are expected to go
  // together with that extra byte, so of long_line + "a" + "tail" only "tail" comes out.
  const std::string long_line(4096, 'a');
  // In the unterminated-title case, 904 = 5000 − 4096. The escape is expected to be given up after
  // 4096 title bytes, and the remaining 904 't' bytes are read as an ordinary line ended by the
  // LF.
  const Case cases[] = {
      {"line feed", {"plain\n"}, {"plain"}},
      {"bare carriage returns", {"a\rb\rc\n"}, {"a", "b", "c"}},
      {"empty lines dropped", {"\r\n\r\n\nx\r\n"}, {"x"}},
      {"colour sequences", {"\x1b[32mgreen\x1b[0m\n"}, {"green"}},
      {"private sequence", {"\x1b[?25lhidden\x1b[2J\x1b[H\n"}, {"hidden"}},
      {"window title ended by BEL", {"\x1b]0;C:\\steamcmd\\steamcmd.exe\x07title gone\n"}, {"title gone"}},
      {"window title ended by ESC \\", {"\x1b]0;t\x1b\\ok\n"}, {"ok"}},
      {"other escape ends at its final byte", {"\x1b(Bx\x1bMy\n"}, {"xy"}},
      {"high bytes dropped", {"caf\xc3\xa9 ok\xff\n"}, {"caf ok"}},
      {"control bytes dropped",
       {"a\tb\x07"
        "c\x7f\x01\n"},
       {"abc"}},
      {"a line of 4096 kept", {long_line + "\n"}, {long_line}},
      {"a longer line dropped", {long_line + "a" + "tail\n"}, {"tail"}},
      {"sequence split across reads", {"\x1b[3", "2mok\r", "\n"}, {"ok"}},
      {"unterminated title given up",
       {"\x1b]" + std::string(5000, 't') + "\nafter\n"},
       {std::string(904, 't'), "after"}},
      {"pending line at the end", {"done\rpending"}, {"done"}, "pending"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalLines assembler;
    Lines got;
    // One assembler gets every chunk in order, so a sequence cut across reads is joined. finish()
    // returns the unterminated tail, or nullopt when nothing is held.
    for (const auto& chunk : c.chunks) assembler.feed(chunk, got);
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(assembler.finish(), c.pending);
  }
}

TEST(TerminalLines, AFloodWithoutLineEndsHoldsAtMostOneLine) {
  TerminalLines assembler;
  Lines got;
  const std::string block(1024, 'x');
  // Ten thousand 1024-byte blocks with no line end must yield no line. They must also leave
  // finish() holding no more than max_line bytes.
  for (int i = 0; i < 10000; ++i) assembler.feed(block, got);
  EXPECT_TRUE(got.empty());
  const auto pending = assembler.finish();
  ASSERT_TRUE(pending.has_value());
  EXPECT_LE(pending->size(), TerminalLines::max_line);
}

// phase_of gets an already lower-cased line and returns the first rule that holds, so order
// decides: "verifying update" is Validation while "verifying install" is Verification. "logon
// state" is Authentification, and the unloading line matches nothing and gives nullopt.
TEST(SteamCmdPhases, EachLineAnnouncesItsPhaseByTheFirstRuleThatHolds) {
  struct Case {
    const char* line;
    std::optional<std::string_view> phase;
  };
  const Case cases[] = {
      {"update state (0x61) downloading, progress: 1.00 (1 / 2)", "Telechargement..."},
      {"update state (0x81) verifying update, progress: 1.00", "Validation..."},
      {"update state (0x101) committing, progress: 100.00", "Finalisation..."},
      {"connecting anonymously to steam public...ok", "Connexion a Steam..."},
      {"logging in user 'anonymous' to steam public...ok", "Authentification..."},
      {"waiting for user info...ok", "Recuperation des infos utilisateur..."},
      {"logon state: ok", "Authentification..."},
      {"waiting for client config...ok", "Synchronisation avec Steam..."},
      {"loading steam api...ok", "Initialisation de SteamCMD..."},
      {"unloading steam api...ok", std::nullopt},
      {"update state (0x3) reconfiguring, progress: 0.00 (0 / 0)", "Configuration..."},
      {"update state (0x11) preallocating, progress: 0.00", "Preparation des fichiers..."},
      {"preallocating files", "Preparation des fichiers..."},
      {"update state (0x5) validating, progress: 3.00", "Validation..."},
      {"update state (0x5) verifying install, progress: 3.00", "Verification des fichiers..."},
      {"verifying installation...", "Verification des fichiers..."},
      {"update state (0x63) download something", "Telechargement..."},
      {"committing files", "Finalisation..."},
      {"steam console client (c) valve corporation", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(phase_of(c.line), c.phase);
  }
  // is_self_update takes the line both as written and lower-cased; only the self-update check and
  // relaunch lines count.
  EXPECT_TRUE(is_self_update("[  0%] Checking for available updates...", "[  0%] checking for available updates..."));
  EXPECT_TRUE(is_self_update("Update complete, launching Steamcmd...", "update complete, launching steamcmd..."));
  EXPECT_FALSE(is_self_update("Loading Steam API...OK", "loading steam api...ok"));
}

// For the download phase, a missing, negative or malformed figure, or a line without the
// update-state prefix, gives the base 10. 150 gives the ceiling 88, and 45.30 gives 45, which fits
// 10 + 45.30 × 78 / 100 ≈ 45.3. The self-update phase gives no percentage.
TEST(SteamCmdPhases, PercentagesFollowTheBaseAndSpanOfThePhase) {
  struct Case {
    std::string_view phase;
    const char* line;
    std::optional<int> percent;
  };
  const Case cases[] = {
      {"Telechargement...", "Update state (0x61) downloading, progress: 45.30 (512000000 / 2000000000)", 45},
      {"Telechargement...", "Update state (0x61) downloading, progress: 150 (1 / 2)", 88},
      {"Telechargement...", "Update state (0x61) downloading, progress: n/a (1 / 2)", 10},
      {"Telechargement...", "Update state (0x61) downloading, progress: -5 (1 / 2)", 10},
      {"Telechargement...", "Update state (0x61) downloading, progress: 45.3x (1 / 2)", 10},
      {"Telechargement...", "Downloading, progress: 45.30 (1 / 2)", 10},
      {"Validation...", "Update state (0x81) verifying, progress: 99.99", 97},
      {"Verification des fichiers...", "Update state (0x5) verifying, progress: 50", 8},
      {"Finalisation...", "Update state (0x101) committing, progress: 100", 99},
      {"Connexion a Steam...", "Connecting anonymously", 2},
      {"Mise a jour de SteamCMD...", "[----] Installing update...", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string lower(c.line);
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(percentage_of(c.phase, c.line, lower), c.percent);
  }
}

// Sizes count in powers of 1000. Below 1 000 000 000 bytes a size rounds half up to whole Mo; from
// there it shows two decimals of Go with a comma. So 499 999 is 0 Mo and 500 000 is 1 Mo. 999 999
// 999 stays "1000 Mo" because the unit is chosen on the bytes before rounding. 1 005 000 000
// rounds up to 1,01 Go, and UINT64_MAX must not wrap.
TEST(SteamCmdPhases, SizesAreInMegabytesOrGigabytesWithADecimalComma) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 Mo"},
      {499'999, "0 Mo"},
      {500'000, "1 Mo"},
      {512'000'000, "512 Mo"},
      {999'999'999, "1000 Mo"},
      {1'000'000'000, "1,00 Go"},
      {1'005'000'000, "1,01 Go"},
      {2'000'000'000, "2,00 Go"},
      {1'234'567'890, "1,23 Go"},
      {12'345'678'901'234, "12345,68 Go"},
      {UINT64_MAX, "18446744073,71 Go"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;

  using Counts = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
  EXPECT_EQ(byte_counts_of("Update state (0x61) downloading, progress: 45.30 (512000000 / 2000000000)"),
            Counts(std::pair<std::uint64_t, std::uint64_t>(512000000, 2000000000)));
  // A zero total, a non-numeric figure, an unclosed or absent parenthesis all give no counts.
  EXPECT_EQ(byte_counts_of("progress: 0.00 (0 / 0)"), Counts());
  EXPECT_EQ(byte_counts_of("progress: 1 (a / 2)"), Counts());
  EXPECT_EQ(byte_counts_of("progress: 1 (1 / 2"), Counts());
  EXPECT_EQ(byte_counts_of("no parentheses 1 / 2"), Counts());
}

// Each phase is announced once, and a percent report is sent only when it is higher than the last.
// The first download line also sends its size text. So the 30 % line after 45 % yields nothing,
// not even a new size text. After the success line, Validation gets only its phase since 99 is
// already reached, and the next unloading line ends the run with terminate.
TEST(SteamCmdProgress, ARunReportsPhasesOncePercentagesOnlyUpwardsAndSizes) {
  struct Step {
    const char* line;
    std::vector<ProgressReport> reports;
  };
  const Step steps[] = {
      {"[  0%] Checking for available updates...", {{Kind::installing, "Mise a jour de SteamCMD..."}}},
      {"[----] Downloading update (40 of 40 KB)...", {}},
      {"  Loading Steam API...OK  ",
       {{Kind::installing, "Initialisation de SteamCMD..."}, {Kind::percent, "Initialisation de SteamCMD...", 2}}},
      {"Connecting anonymously to Steam Public...OK", {{Kind::installing, "Connexion a Steam..."}}},
      {"Update state (0x61) downloading, progress: 45.30 (512000000 / 2000000000)",
       {{Kind::installing, "Telechargement..."},
        {Kind::percent, "Telechargement...", 45},
        {Kind::installing, "Telechargement... 512 Mo / 2,00 Go"}}},
      {"Update state (0x61) downloading, progress: 30.00 (600000000 / 2000000000)", {}},
      {"Unloading Steam API...OK", {}},
      {"Success! App '250820' fully installed.",
       {{Kind::installing, "Configuration finale..."}, {Kind::percent, "Configuration finale...", 99}}},
      {"Update state (0x81) verifying update, progress: 10.00 (1 / 2)", {{Kind::installing, "Validation..."}}},
      {"Unloading Steam API...OK", {{Kind::terminate, ""}}},
  };
  SteamCmdProgress progress;
  // Every line is stamped with the same instant, so the 5 s linger window counts from start:
  // exactly 5 s is not lingering, 5001 ms is.
  const auto start = SteamCmdProgress::Clock::now();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.line);
    EXPECT_EQ(progress.on_line(s.line, start), s.reports);
  }
  EXPECT_TRUE(progress.success_seen());
  EXPECT_FALSE(progress.lingering_after_success(start + std::chrono::seconds(5)));
  EXPECT_TRUE(progress.lingering_after_success(start + std::chrono::milliseconds(5001)));
  EXPECT_EQ(progress.recent_lines().front(), "[  0%] Checking for available updates...");
  // Kept lines are trimmed: the padded Loading line is stored without its spaces as the third line
  // fed.
  EXPECT_EQ(progress.recent_lines()[2], "Loading Steam API...OK");
}

TEST(SteamCmdProgress, OnlyTheLastFifteenLinesAreKept) {
  SteamCmdProgress progress;
  for (int i = 1; i <= 20; ++i) (void)progress.on_line("line " + std::to_string(i));
  ASSERT_EQ(progress.recent_lines().size(), 15u);
  EXPECT_EQ(progress.recent_lines().front(), "line 6");
  EXPECT_EQ(progress.recent_lines().back(), "line 20");
  EXPECT_FALSE(progress.success_seen());
  // Without a success line, no elapsed time counts as lingering.
  EXPECT_FALSE(progress.lingering_after_success(SteamCmdProgress::Clock::now() + std::chrono::hours(1)));
}

}  // namespace
