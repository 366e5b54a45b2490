// The archive tool the launcher runs on Windows, with the launcher's two argument lists:
// what it unpacks, and the archives it refuses with an error and a non-zero exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/archive.hpp"
#include "platform/process.hpp"
#include "test_env.hpp"
#include "zip_writer.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::test::ZipEntry;

class ArchiveTool : public quorix::test::SandboxTest {
 protected:
  // Runs the tool on the archive into a new folder `out`.
  quorix::platform::process::Output unpack(const std::vector<ZipEntry>& entries, bool launcher_flags = true) {
    write(root / "a.zip", quorix::test::zip_archive(entries));
    fs::create_directories(out());
    const std::string zip = (root / "a.zip").string();
    std::vector<std::string> args = {"-xf", zip, "-C", out().string()};
    if (launcher_flags) args = {"-x", "--no-same-owner", "--no-same-permissions", "-f", zip, "-C", out().string()};
    auto run = quorix::platform::process::run(quorix::platform::archive_tool(), args);
    EXPECT_TRUE(run.has_value()) << run.error();
    return run.value_or(quorix::platform::process::Output{});
  }

  fs::path out() const { return root / "dir" / "out"; }

  // Every path under the sandbox but the archive and the sandbox's home folder.
  std::vector<fs::path> everything() const {
    std::vector<fs::path> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path() == root / "home") it.disable_recursion_pending();
      if (it->path() != root / "home" && it->path() != root / "a.zip") paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

TEST_F(ArchiveTool, UnpacksStoredAndDeflatedEntriesIntoTheFoldersTheyName) {
  std::string big(200'000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  for (bool launcher_flags : {true, false}) {
    SCOPED_TRACE(launcher_flags ? "-x --no-same-owner --no-same-permissions -f" : "-xf");
    fs::remove_all(out());
    const auto run = unpack({{"docs/", ""},
                             {"docs/notes.txt", "stored text", false},
                             {"a/b/c/big.bin", big},
                             {"Jeux/Été/çà.txt", "accents"},
                             {"empty", "", false}},
                            launcher_flags);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read(out() / "docs" / "notes.txt"), "stored text");
    EXPECT_EQ(read(out() / "a" / "b" / "c" / "big.bin"), big);
    EXPECT_EQ(read(out() / fs::path(u8"Jeux/Été/çà.txt")), "accents");
    EXPECT_TRUE(fs::is_regular_file(out() / "empty"));
    EXPECT_EQ(fs::file_size(out() / "empty"), 0u);
  }
}

// Refused before anything is written: the harmless entry in front does not appear either,
// and nothing appears beside the folder, higher up, at the drive's root or in a stream.
TEST_F(ArchiveTool, RefusesNamesThatAreNotAPlainPathInsideTheFolder) {
  const char* names[] = {
      "../up.txt", "a/../../up.txt", "a\\..\\..\\up.txt", "/abs.txt",
      "\\abs.txt", "C:up.txt",       "C:\\up.txt",        "C:/up.txt",
      "..",        "ok.txt:hidden",  "dir/NUL.txt",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    fs::remove_all(root / "dir");
    const auto run = unpack({{"first.txt", "harmless"}, {name, "hostile"}});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("tar: "), std::string::npos) << run.err;
    EXPECT_EQ(everything(), (std::vector<fs::path>{root / "dir", out()}));
    for (const fs::path& outside : {fs::current_path() / "up.txt", fs::path("C:\\abs.txt"), fs::path("C:\\up.txt")})
      EXPECT_FALSE(fs::exists(outside)) << outside;
  }
}

// The sizes the directory declares bound what is written: an entry that inflates past its
// declared size stops there, one that falls short or fails its CRC is an error too.
TEST_F(ArchiveTool, RefusesEntriesWhoseContentIsNotWhatTheDirectoryDeclares) {
  const std::string content(100'000, 'z');
  struct Case {
    const char* name;
    ZipEntry entry;
    std::uintmax_t at_most;
  };
  const Case cases[] = {
      {"inflates past its size", {"bomb.bin", content, true, 1000}, 1000},
      {"stored past its size", {"bomb.bin", content, false, 1000}, 1000},
      {"inflates short of its size", {"bomb.bin", content, true, 200'000}, content.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "dir");
    const auto run = unpack({c.entry});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("bomb.bin"), std::string::npos) << run.err;
    const fs::path file = out() / "bomb.bin";
    EXPECT_LE(fs::exists(file) ? fs::file_size(file) : 0, c.at_most);
  }
}

TEST_F(ArchiveTool, RefusesWhatIsNotAWholeZipArchive) {
  const std::string whole = quorix::test::zip_archive({{"a.txt", std::string(5000, 'a')}});
  std::string bad_crc = whole;
  const auto directory_crc = whole.rfind(std::string("\x50\x4b\x01\x02", 4)) + 16;
  bad_crc[directory_crc] = static_cast<char>(bad_crc[directory_crc] ^ 1);
  const std::pair<const char*, std::string> cases[] = {
      {"not an archive", "<html>moved</html>"},
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"wrong CRC", bad_crc},
      {"empty", ""},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(root / "dir");
    fs::create_directories(out());
    write(root / "a.zip", bytes);
    auto run = quorix::platform::process::run(quorix::platform::archive_tool(),
                                              {"-xf", (root / "a.zip").string(), "-C", out().string()});
    ASSERT_TRUE(run.has_value()) << run.error();
    EXPECT_NE(run->exit_code, 0);
    EXPECT_NE(run->err.find("tar: "), std::string::npos) << run->err;
  }
}

}  // namespace
