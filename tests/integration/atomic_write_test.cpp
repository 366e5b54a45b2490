#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "core/files.hpp"
#include "invoke.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::test::invoke_ok;

class AtomicWrite : public quorix::test::SandboxTest {
 protected:
  quorix::json game_info(const std::string& version) {
    return {{"gameId", "g1"}, {"name", "G"}, {"version", version}, {"launchExe", "g.exe"}, {"coverUrl", ""}};
  }
};

// An archive unpacked into the game's folder can hold links under the names that the next
// write would use, and at the record's own name: the write goes into the folder, never
// through them.
TEST_F(AtomicWrite, LinksPlantedInTheFolderDoNotRedirectTheWrite) {
  const auto game = games_folder() / "g1";
  const auto outside = root / "outside.txt";
  write(outside, "outside");
  fs::create_directories(game);
  // The names that a process-id and counter scheme would use next.
  for (int n = 0; n < 200; ++n)
    fs::create_symlink(outside, game / ("game.json.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n)));
  fs::create_symlink(outside, game / "game.json");

  invoke_ok("write_game_info", game_info("1.0"));
  invoke_ok("write_game_info", game_info("2.0"));

  EXPECT_EQ(read(outside), "outside");
  EXPECT_FALSE(fs::is_symlink(game / "game.json"));
  EXPECT_EQ(invoke_ok("read_game_info", {{"gameId", "g1"}})["version"], "2.0");
  size_t links = 0;
  for (const auto& e : fs::directory_iterator(game)) links += e.is_symlink();
  EXPECT_EQ(links, 200u) << "the planted links stay as they were";
}

// Leftovers of a crash are removed at the next write in their folder once stale, and only
// regular files of the replacement's own pattern.
TEST_F(AtomicWrite, StaleLeftoversAreRemovedAtTheNextWrite) {
  const auto folder = root / "data";
  const auto outside = root / "outside.txt";
  write(outside, "outside");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto make = [&](const std::string& name) {
    write(folder / name, "left");
    fs::last_write_time(folder / name, old);
  };
  make("a.json.tmp-0123456789abcdef");
  make("b.txt.tmp-fedcba9876543210");
  write(folder / "a.json.tmp-00000000000000ff", "young");  // may still be written by another process
  make("a.json.tmp-0123456789abcdeg");                      // not our pattern
  make("a.json.tmp-0123456789abcde");
  make("notes.tmp");
  fs::create_directories(folder / "d.tmp-0123456789abcdef");
  fs::last_write_time(folder / "d.tmp-0123456789abcdef", old);
  fs::last_write_time(outside, old);
  fs::create_symlink(outside, folder / "l.tmp-0123456789abcdef");
  timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "l.tmp-0123456789abcdef").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

  ASSERT_TRUE(quorix::files::write_atomic(folder / "a.json", "{}"));

  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"a.json", "a.json.tmp-00000000000000ff", "a.json.tmp-0123456789abcdeg",
                                          "a.json.tmp-0123456789abcde", "notes.tmp", "d.tmp-0123456789abcdef",
                                          "l.tmp-0123456789abcdef"}));
  EXPECT_EQ(read(outside), "outside");
}

}  // namespace
