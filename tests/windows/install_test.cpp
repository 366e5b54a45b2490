// A game's install on Windows end to end: downloaded through WinHTTP from the local test
// server, checked, unpacked by the system's tar and recorded in game.json.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <variant>

#include "event_log.hpp"
#include "http_server.hpp"
#include "invoke.hpp"
#include "platform/archive.hpp"
#include "platform/sha256.hpp"
#include "temp_sandbox.hpp"
#include "zip_writer.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;
using quorix::test::ZipEntry;
using Statuses = std::vector<std::string>;

// Returns the SHA-256 of the bytes as lowercase hex, two digits per digest byte, which is 64
// characters in all. A three-byte buffer holds the two digits and snprintf's terminator.
std::string hex_sha256(const std::string& bytes) {
  quorix::platform::Sha256 sha;
  sha.update(bytes);
  std::string out;
  for (auto b : sha.finish()) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// Bytes that deflate does not shrink much, several of the tool's buffers long.
std::string noise(std::size_t size) {
  std::string out(size, '\0');
  // A fixed seed, so every run produces the same bytes and the same archive.
  std::uint32_t x = 2463534242u;
  for (auto& c : out) {
    // Xorshift step with shifts 13, 17 and 5, so each output byte comes from a fresh 32-bit state.
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

// Fixture that sets QX_GAMES to the games folder, so the extractPath "%QX_GAMES%\<id>" in
// game_args unpacks into games_folder()/<id>, where the tests read the files.
class WindowsInstall : public quorix::test::TempSandbox {
 protected:
  void SetUp() override {
    TempSandbox::SetUp();
    env.set("QX_GAMES", games_folder().string());
  }

  // Registers the route for this id as a side effect, so a test only needs the returned arguments.
  // The name, version, launch exe and cover fields are what the tests expect to see in game.json.
  json game_args(const std::string& id, const std::string& archive) {
    server.route("/" + id + ".zip", {200, archive});
    return {{"id", id},
            {"url", server.url("/" + id + ".zip")},
            {"filename", id + ".zip"},
            {"extractPath", "%QX_GAMES%\\" + id},
            {"postInstallCmd", nullptr},
            {"postInstallArgs", json::array()},
            {"gameName", "Neon Été"},
            {"gameVersion", "2.0.1"},
            {"gameLaunchExe", "bin\\neon.exe"},
            {"gameCoverUrl", "https://cdn.example/neon.png"}};
  }

  quorix::test::HttpServer server;
  quorix::test::EventLog events;
};

TEST_F(WindowsInstall, AGameIsDownloadedCheckedUnpackedAndRecorded) {
  const std::string big = noise(300'000);
  const std::string archive = quorix::test::zip_archive({
      {"bin/", ""},
      {"bin/neon.exe", "MZ game"},
      {"Données/Niveaux/été.txt", "premier niveau", false},
      {"Données/big.bin", big},
      {"empty.txt", ""},
  });
  auto args = game_args("neon", archive);
  // The hash of the exact bytes the server sends, so the checksum check passes.
  args["sha256"] = hex_sha256(archive);

  auto r = invoke("download_and_extract_zip", args);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(std::get<quorix::ordered_json>(*r).is_null());
  EXPECT_EQ(events.install_statuses(), (Statuses{"downloading", "installing: Extraction en cours…", "done"}));
  const auto progress = events.named("download_progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back()["downloaded"], archive.size());
  EXPECT_EQ(progress.back()["total"], archive.size());
  EXPECT_EQ(progress.back()["percent"], 100);

  const fs::path folder = games_folder() / "neon";
  EXPECT_EQ(read(folder / "bin" / "neon.exe"), "MZ game");
  EXPECT_EQ(read(folder / fs::path(u8"Données/Niveaux/été.txt")), "premier niveau");
  EXPECT_EQ(read(folder / fs::path(u8"Données/big.bin")), big);
  EXPECT_TRUE(fs::is_regular_file(folder / "empty.txt"));
  EXPECT_EQ(fs::file_size(folder / "empty.txt"), 0u);
  // game.json is written on one line, with the keys in this order, é written as is and the
  // backslash of the launch path escaped.
  EXPECT_EQ(read(folder / "game.json"), R"({"game_id":"neon","name":"Neon Été","version":"2.0.1",)"
                                        R"("launch_exe":"bin\\neon.exe","cover_url":"https://cdn.example/neon.png"})");
  EXPECT_FALSE(fs::exists(temp_folder() / "neon.zip")) << "the archive goes once unpacked";
}

// What fails a check before unpacking leaves the installed version as it was.
TEST_F(WindowsInstall, ADownloadThatFailsItsChecksInstallsNothing) {
  const std::string archive = quorix::test::zip_archive({{"bin/neon.exe", "MZ new"}});
  // A 64-digit hex value that is not the archive's hash, so the check fails on content and not on
  // format.
  const std::string zeros(64, '0');
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> sha256;
    std::string error_start;
  };
  // The HTML body starts with two spaces, and the expected error quotes it from "<html>" on, so
  // those leading spaces do not appear in the message.
  const Case cases[] = {
      {"other_hash", archive, zeros, "Somme de contrôle incorrecte pour other_hash.zip : SHA-256 attendu " + zeros},
      {"html", "  <html><body>Connexion requise</body></html>", std::nullopt,
       "Le fichier téléchargé n'est pas un ZIP valide. Début du fichier : <html><body>Connexion requise"},
      {"empty", "", std::nullopt, "Fichier téléchargé vide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quorix::test::EventLog log;
    const fs::path folder = games_folder() / c.name;
    // Written first, so the test can show that a failed install leaves the earlier record
    // untouched.
    write(folder / "game.json", "old record");
    auto args = game_args(c.name, c.body);
    if (c.sha256) args["sha256"] = *c.sha256;

    auto r = invoke("download_and_extract_zip", args);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with(c.error_start)) << r.error();
    const auto statuses = log.install_statuses();
    ASSERT_FALSE(statuses.empty());
    // The final status carries exactly the text that the command returned as its error.
    EXPECT_EQ(statuses.back(), "error: " + r.error());
    EXPECT_EQ(read(folder / "game.json"), "old record");
    EXPECT_FALSE(fs::exists(folder / "bin"));
  }
}

// bsdtar refuses a ".." entry by default; the install fails with the launcher's own text,
// and neither the game folder nor anything beside it receives a file.
TEST_F(WindowsInstall, AnArchiveReachingOutOfItsFolderInstallsNothing) {
  const fs::path folder = games_folder() / "evil";
  write(folder / "game.json", "old record");
  const std::string archive = quorix::test::zip_archive({
      {"readme.txt", "harmless"},
      {"../escaped.txt", "outside"},
      {"bin/../../../escaped.txt", "further outside"},
  });

  auto r = invoke("download_and_extract_zip", game_args("evil", archive));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Échec de l'extraction (code 1)");
  EXPECT_EQ(events.install_statuses(),
            (Statuses{"downloading", "installing: Extraction en cours…", "error: Échec de l'extraction (code 1)"}));
  EXPECT_FALSE(fs::exists(games_folder() / "escaped.txt"));
  EXPECT_FALSE(fs::exists(games_folder().parent_path() / "escaped.txt"));
  std::vector<fs::path> left;
  for (const auto& entry : fs::recursive_directory_iterator(games_folder())) left.push_back(entry.path());
  // Only the folder and its old game.json remain, so even readme.txt, the harmless first entry,
  // was not written.
  EXPECT_EQ(left, (std::vector<fs::path>{folder, folder / "game.json"}));
  EXPECT_EQ(read(folder / "game.json"), "old record");
}

// The launcher runs as administrator: a tar.exe that someone put in its current folder,
// which a bare name would find before the system's, must not run.
TEST_F(WindowsInstall, ATarPlantedInTheCurrentFolderIsNotRun) {
  const fs::path planted = root / "planted";
  fs::create_directories(planted);
  fs::copy_file(quorix::test::binary_dir() / "tests" / "windows" / "print_args.exe", planted / "tar.exe");
  env.set("QUORIX_ARGS_FILE", (root / "planted-ran.txt").string());
  const fs::path before = fs::current_path();
  // Moving into the planted folder makes a bare "tar" lookup that checked the current folder pick
  // the planted copy, whose run would create planted-ran.txt.
  fs::current_path(planted);
  auto r = invoke("download_and_extract_zip", game_args("safe", quorix::test::zip_archive({{"a.txt", "A"}})));
  // Restored before any ASSERT, so a failure does not leave later tests running in the planted
  // folder.
  fs::current_path(before);

  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_FALSE(fs::exists(root / "planted-ran.txt")) << "the planted tar.exe ran";
  EXPECT_EQ(read(games_folder() / "safe" / "a.txt"), "A");
  const fs::path tool = quorix::platform::archive_tool();
  // The tool must be an absolute path to tar.exe, so no search by name takes place.
  EXPECT_TRUE(tool.is_absolute()) << tool;
  EXPECT_EQ(tool.filename(), "tar.exe");
}

}  // namespace
