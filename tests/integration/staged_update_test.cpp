/*
 * Integration tests for staged game updates: an archive is unpacked into a hidden staging folder
 * beside the game and then swapped into place with exchange_folders. The fixture points TMPDIR
 * inside the sandbox, serves archives from a local HTTP server and records install events. The
 * tests check the exact pattern of staging names and the cleanup of leftovers, which must not
 * follow links or touch a folder still held by a StagingFolder. They also check that the swap is
 * never seen half done by a concurrent reader, and that every failed update leaves the installed
 * tree and its record unchanged with no staging folder left behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "event_log.hpp"
#include "http_server.hpp"
#include "invoke.hpp"
#include "platform/swap_folders.hpp"
#include "software/staging.hpp"
#include "test_env.hpp"
#include "zips.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;
using Tree = std::map<std::string, std::string>;

class StagedUpdate : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // TMPDIR is moved under the sandbox root so that any temporary file made during a download
    // stays inside the sandbox.
    env.set("TMPDIR", (root / "tmp").string());
    fs::create_directories(root / "tmp");
    fs::create_directories(games_folder());
  }

  json update_args(const std::string& id, const std::string& path, const std::string& version) {
    return {{"id", id},
            {"url", server.url(path)},
            {"filename", id + ".zip"},
            {"extractPath", (games_folder() / id).string()},
            {"postInstallCmd", nullptr},
            {"postInstallArgs", json::array()},
            {"gameName", id},
            {"gameVersion", version},
            {"gameLaunchExe", "start.sh"}};
  }

  // Every entry under the folder: files by content, links by target, folders as "/".
  Tree tree(const fs::path& folder) {
    Tree entries;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      // Links are recorded by target and not followed, so a link pointing out of the folder never
      // pulls outside files into the tree.
      const auto name = fs::relative(e.path(), folder).string();
      if (e.is_symlink())
        entries[name] = "-> " + fs::read_symlink(e.path()).string();
      else if (e.is_directory())
        entries[name] = "/";
      else
        entries[name] = read(e.path());
    }
    return entries;
  }

  std::vector<std::string> staging_names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(games_folder()))
      if (quorix::software::is_staging_name(e.path().filename().string())) names.push_back(e.path().filename());
    return names;
  }

  quorix::test::HttpServer server;
  quorix::test::EventLog events;
};

TEST_F(StagedUpdate, NamesOfStagingFoldersAreRecognisedExactly) {
  // A name must start with a dot, give a non-empty game name that may itself contain dots, then
  // ".staging-" and exactly 16 lowercase hex digits.
  const std::pair<std::string, bool> cases[] = {
      {".neon.staging-0123456789abcdef", true},
      {".neon.v2.staging-0123456789abcdef", true},
      {".a.staging-ffffffffffffffff", true},
      {"..staging-0123456789abcdef", false},
      {"neon.staging-0123456789abcdef", false},
      {".neon.staging-0123456789ABCDEF", false},
      {".neon.staging-0123456789abcde", false},
      {".neon.staging-0123456789abcdef0", false},
      {".neon.staging-0123456789abcdeg", false},
      {".neon.backup-0123456789abcdef", false},
      {".neon.staging-", false},
  };
  for (const auto& [name, staging] : cases) EXPECT_EQ(quorix::software::is_staging_name(name), staging) << name;
}

TEST_F(StagedUpdate, StagingFoldersLeftByACrashGoBeforeTheNextInstallAndNothingElse) {
  const auto g = games_folder();
  write(g / "neon" / "start.sh", "old");
  write(root / "outside" / "keep.txt", "precious");
  // Left by a crash: a whole unpacked update, with links out of the folder inside it.
  write(g / ".neon.staging-0123456789abcdef" / "data.bin", "half an update");
  // Links inside a leftover must be removed as links; the test fails if the cleanup follows them
  // into the outside folder.
  fs::create_directory_symlink(root / "outside", g / ".neon.staging-0123456789abcdef" / "escape");
  fs::create_symlink(root / "outside" / "keep.txt", g / ".neon.staging-0123456789abcdef" / "keep.txt");
  fs::create_directories(g / ".neon.staging-1111111111111111" / "empty");
  write(g / ".kart.staging-fedcba9876543210" / "data.bin", "another game's half update");
  // Not ours: a link and a file with a staging name, and folders whose names are near misses.
  fs::create_directory_symlink(root / "outside", g / ".neon.staging-aaaaaaaaaaaaaaaa");
  write(g / ".neon.staging-bbbbbbbbbbbbbbbb", "a file");
  const std::string near_misses[] = {"neon.staging-0123456789abcdef", ".neon.staging-0123456789ABCDEF",
                                     ".neon.staging-0123", ".neon.backup-0123456789abcdef"};
  for (const auto& name : near_misses) write(g / name / "keep.txt", "kept");

  server.route("/neon.zip", {200, quorix::test::make_zip(root / "zips", {{"start.sh", "new"}})});
  // The install runs the cleanup, which also removes another game's leftover.
  ASSERT_TRUE(invoke("download_and_extract_zip", update_args("neon", "/neon.zip", "2.0")).has_value());

  EXPECT_EQ(read(g / "neon" / "start.sh"), "new");
  for (const char* gone :
       {".neon.staging-0123456789abcdef", ".neon.staging-1111111111111111", ".kart.staging-fedcba9876543210"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(g / gone))) << gone;
  // The files reached through the removed links are still there, untouched.
  EXPECT_EQ(tree(root / "outside"), (Tree{{"keep.txt", "precious"}}));
  EXPECT_TRUE(fs::is_symlink(g / ".neon.staging-aaaaaaaaaaaaaaaa"));
  EXPECT_EQ(read(g / ".neon.staging-bbbbbbbbbbbbbbbb"), "a file");
  for (const auto& name : near_misses) EXPECT_EQ(read(g / name / "keep.txt"), "kept") << name;
}

TEST_F(StagedUpdate, AStagingFolderInUseIsNeverCleanedUp) {
  auto staged = quorix::software::StagingFolder::create(games_folder() / "kart");
  ASSERT_TRUE(staged.has_value()) << staged.error();
  write(staged->path() / "data.bin", "being unpacked");
  const auto path = staged->path();
  EXPECT_TRUE(quorix::software::is_staging_name(path.filename().string()));
  EXPECT_TRUE(path.filename().string().starts_with(".kart.staging-"));

  // A staging folder held by a live StagingFolder is skipped by the cleanup, even though its name
  // matches.
  quorix::software::remove_leftover_staging(games_folder());
  EXPECT_EQ(read(path / "data.bin"), "being unpacked");
  { auto ended = std::move(*staged); }
  quorix::software::remove_leftover_staging(games_folder());
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(StagedUpdate, TheExchangeSwapsBothFoldersAndNoReaderEverFindsThePlaceEmpty) {
  const auto installed = games_folder() / "neon";
  const auto staged = games_folder() / ".neon.staging-0123456789abcdef";
  write(installed / "game.json", "old");
  write(staged / "game.json", "new");

  // One exchange swaps both ways, leaving the old content in the staging path.
  ASSERT_TRUE(quorix::platform::exchange_folders(staged, installed).has_value());
  EXPECT_EQ(tree(installed), (Tree{{"game.json", "new"}}));
  EXPECT_EQ(tree(staged), (Tree{{"game.json", "old"}}));

  // A reader, as the launcher starting the game would be, reads the record over and over
  // while the two versions swap places: it must find one whole version every time.
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, misses{0};
  std::thread reader([&] {
    while (!done) {
      const auto text = read(installed / "game.json");
      // A read that gives neither whole version means the place was empty or half swapped at that
      // moment.
      if (text != "old" && text != "new") ++misses;
      ++reads;
    }
  });
  // On a busy machine the reader may not run at all while a fixed number of swaps go by:
  // the swaps start once it reads, and go on in pairs until it has read during them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (reads == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  const int reads_before = reads;
  // At least 2000 swaps run, in pairs, so each pair ends with "new" back in place; the loop runs
  // on until the reader has made 100 reads during the swaps or the deadline passes.
  for (int i = 0; i < 2000 || (reads - reads_before < 100 && std::chrono::steady_clock::now() < deadline); i += 2) {
    ASSERT_TRUE(quorix::platform::exchange_folders(staged, installed).has_value());
    ASSERT_TRUE(quorix::platform::exchange_folders(staged, installed).has_value());
  }
  done = true;
  reader.join();
  EXPECT_EQ(misses, 0) << "of " << reads << " reads";
  EXPECT_GE(reads - reads_before, 100) << "reads while the folders swapped";
  EXPECT_EQ(read(installed / "game.json"), "new");

  // An exchange with a missing staging folder fails and leaves the installed folder as it was.
  auto missing = quorix::platform::exchange_folders(games_folder() / ".neon.staging-ffffffffffffffff", installed);
  EXPECT_FALSE(missing.has_value());
  EXPECT_EQ(tree(installed), (Tree{{"game.json", "new"}}));
}

TEST_F(StagedUpdate, AnUpdateThatFailsLeavesTheInstalledVersionAndItsRecordWhole) {
  const auto scratch = root / "zips";
  const auto folder = games_folder() / "neon";
  // The v1 archive holds a file that v2 lacks, so a merged update rather than a replacement would
  // show up later.
  server.route("/v1.zip", {200, quorix::test::make_zip(scratch, {{"start.sh", "v1"}, {"data/only-in-v1.txt", "x"}})});
  ASSERT_TRUE(invoke("download_and_extract_zip", update_args("neon", "/v1.zip", "1.0")).has_value());
  const Tree installed = tree(folder);
  ASSERT_EQ(installed.at("start.sh"), "v1");
  ASSERT_TRUE(installed.at("game.json").find("\"version\":\"1.0\"") != std::string::npos);

  const std::string v2 = quorix::test::make_zip(scratch, {{"start.sh", "v2"}});
  struct Case {
    std::string name;
    std::string body;
    std::string sha256;  // empty: none given
    std::string error_start;
  };
  const Case cases[] = {
      {"bad-entry",
       quorix::test::python_zip(
           scratch, "z.writestr('start.sh', 'v2')\nz.writestr('data.bin', 'x' * 100)\nz.filelist[1].CRC = 0"),
       "", "Échec de l'extraction (code "},
      {"cut-short", v2.substr(0, v2.size() - 22), "", "Archive ZIP illisible"},
      {"page", "<!doctype html><p>maintenance</p>", "", "Le fichier téléchargé n'est pas un ZIP valide."},
      {"altered", v2, std::string(64, 'a'), "Somme de contrôle incorrecte pour "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/" + c.name + ".zip", {200, c.body});
    auto args = update_args("neon", "/" + c.name + ".zip", "2.0");
    // A checksum is passed only when the case gives one; 64 "a"s cannot match the real archive.
    if (!c.sha256.empty()) args["sha256"] = c.sha256;
    quorix::test::EventLog log;
    auto r = invoke("download_and_extract_zip", args);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with(c.error_start)) << r.error();
    // The last install status logged repeats the returned error after "error: ".
    EXPECT_EQ(log.install_statuses().back(), "error: " + r.error());
    EXPECT_EQ(tree(folder), installed);
    EXPECT_EQ(staging_names(), std::vector<std::string>{});
  }

  server.route("/v2.zip", {200, v2});
  ASSERT_TRUE(invoke("download_and_extract_zip", update_args("neon", "/v2.zip", "2.0")).has_value());
  const Tree updated = tree(folder);
  EXPECT_EQ(updated.at("start.sh"), "v2");
  // The successful update replaces the folder wholesale, so the v1-only file does not survive.
  EXPECT_FALSE(updated.contains("data/only-in-v1.txt"));
  EXPECT_TRUE(updated.at("game.json").find("\"version\":\"2.0\"") != std::string::npos);
  EXPECT_EQ(staging_names(), std::vector<std::string>{});
}

}  // namespace
