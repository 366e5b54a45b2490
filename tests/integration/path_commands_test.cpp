/*
 * Checks two path commands in a sandbox. remove_directory must delete a link itself and never what
 * it points to, however the path is spelled. Every command that expands environment variables in a
 * path must refuse a path whose expansion is too long, with one shared message. plant rebuilds a
 * Games/c tree holding links that point outside Games. outside_files snapshots everything those
 * links reach, so a test can prove it unchanged after each removal.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/env.hpp"
#include "invoke.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::test::invoke;
using quorix::test::invoke_ok;

class PathCommands : public quorix::test::SandboxTest {
 protected:
  // The folder the links point at; it sits under root, beside Games rather than inside it, so any
  // damage to it shows up in outside_files.
  fs::path outside() const { return root / "outside"; }

  // Games/c holds a link to a folder outside, a link to a file outside, and a real folder
  // with a link of its own.
  void plant() {
    // Clearing Games first lets plant run before every case, even after a case removed only part
    // of the tree; std::filesystem::remove_all deletes links without following them.
    fs::remove_all(games_folder());
    write(outside() / "keep.txt", "keep");
    write(outside() / "sub" / "deep.txt", "deep");
    write(root / "outside-file.txt", "file");
    const auto c = games_folder() / "c";
    write(c / "real" / "data.bin", "data");
    fs::create_directory_symlink(outside(), c / "inner");
    fs::create_symlink(root / "outside-file.txt", c / "file_link");
    fs::create_directory_symlink(outside(), c / "real" / "back");
  }

  // Maps each path under root to its contents, or "/" for a folder, and also covers the file that
  // file_link targets, so two equal maps mean nothing reachable through a link changed.
  std::map<std::string, std::string> outside_files() {
    std::map<std::string, std::string> files{{"outside-file.txt", read(root / "outside-file.txt")}};
    for (const auto& e : fs::recursive_directory_iterator(outside()))
      files[fs::relative(e.path(), root).string()] = e.is_directory() ? "/" : read(e.path());
    return files;
  }
};

// Each spelling must remove the named entry (a link, or a real folder that holds a link) and leave
// its parent and everything outside Games intact.
TEST_F(PathCommands, RemoveDirectoryNeverDescendsThroughALinkWhateverTheSpelling) {
  struct Case {
    const char* path;
    const char* gone;  // under Games; its parent stays
  };
  // Trailing slash, "/.", doubled slashes and a ".." through the real folder all still name the
  // link c/inner; a trailing slash on file_link must not make it be treated as a folder to enter.
  const Case cases[] = {
      {"%LOCALAPPDATA%/Quorix/Games/c/inner/", "c/inner"},
      {"%LOCALAPPDATA%/Quorix/Games/c/inner", "c/inner"},
      {"%LOCALAPPDATA%/Quorix/Games/c/inner/.", "c/inner"},
      {"%LOCALAPPDATA%/Quorix/Games/c//inner//", "c/inner"},
      {"%LOCALAPPDATA%/Quorix/Games/c/real/../inner/", "c/inner"},
      {"%LOCALAPPDATA%/Quorix/Games/c/file_link/", "c/file_link"},
      {"%LOCALAPPDATA%/Quorix/Games/c/real/", "c/real"},
      {"%LOCALAPPDATA%/Quorix/Games/c", "c"},
  };
  plant();
  // Taken once, before any removal, so every case is compared with the same untouched state.
  const auto before = outside_files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    plant();
    auto removed = invoke("remove_directory", {{"path", c.path}});
    EXPECT_TRUE(removed.has_value()) << removed.error();
    // symlink_status checks the entry itself, so a link that still existed would be caught even if
    // its target had gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(games_folder() / c.gone)));
    // For the "c" case the parent path is empty, so this checks that Games itself survives.
    EXPECT_TRUE(fs::is_directory(games_folder() / fs::path(c.gone).parent_path()));
    EXPECT_EQ(outside_files(), before);
  }
}

TEST_F(PathCommands, APathTooLongToExpandIsRefusedByEveryCommandThatExpandsIt) {
  // 40000 characters after the variable is far past the 32767 in the expected message, whatever
  // the variable expands to.
  const std::string long_path = "%LOCALAPPDATA%/" + std::string(40000, 'x');
  const std::string refused = std::string(quorix::env::path_too_long) + "32767 caractères";
  // This lookup answers false instead of raising the length error.
  EXPECT_EQ(invoke_ok("check_folder_exists", {{"path", long_path}}), false);
  // Each command gets the long path in its own path argument; the download is given a full
  // argument set so that argument alone decides the outcome.
  const std::pair<const char*, quorix::json> calls[] = {
      {"remove_directory", {{"path", long_path}}},
      {"launch_software", {{"exePath", long_path}}},
      {"uninstall_steamvr", {{"installDir", long_path}}},
      {"download_and_extract_zip",
       {{"id", "g1"}, {"url", "http://127.0.0.1:9/g1.zip"}, {"filename", "g1.zip"}, {"extractPath", long_path},
        {"postInstallCmd", nullptr}, {"postInstallArgs", quorix::json::array()}}},
  };
  for (const auto& [name, args] : calls) {
    SCOPED_TRACE(name);
    auto r = invoke(name, args);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), refused);
  }
}

}  // namespace
