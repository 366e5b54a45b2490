// The install step of a self-update on Windows, while the program runs from the install
// root: a copy of print_args.exe, started from the root's bin folder, stands for the
// running launcher and keeps running through each step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/process.hpp"
#include "platform/self_update.hpp"
#include "platform/unique_files.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
namespace process = quorix::platform::process;
using namespace std::chrono_literals;
using Tree = std::map<std::string, std::string>;  // relative path: content, "/" for a folder

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Paths are relative and use forward slashes, so a snapshot compares equal to a Tree written by
// hand; folders map to "/".
Tree snapshot(const fs::path& folder) {
  Tree tree;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    tree[fs::relative(e.path(), folder).generic_string()] = e.is_directory() ? "/" : slurp(e.path());
  return tree;
}

// Parents are created for each file, so the map's sorted order never matters; an empty folder
// needs its own "/" entry.
void lay_out(const fs::path& folder, const Tree& tree) {
  for (const auto& [path, content] : tree) {
    if (content == "/") {
      fs::create_directories(folder / path);
      continue;
    }
    fs::create_directories((folder / path).parent_path());
    std::ofstream(folder / path, std::ios::binary) << content;
  }
}

const std::string launcher = "bin/quorix-launcher.exe";

class WindowsSelfUpdate : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // Only the old tree's launcher is a real program, a copy of print_args.exe, so a process can
    // run from it; the new tree's launcher is plain text that never runs.
    old_tree = {{"bin", "/"},
                {launcher, slurp(quorix::test::binary_dir() / "tests" / "windows" / "print_args.exe")},
                {"bin/VERSION", "1.1.6"},
                {"docs", "/"},
                {"docs/only-in-1.1.6.txt", "gone after the update"},
                {"share", "/"},
                {"share/quorix", "/"},
                {"share/quorix/ui", "/"},
                {"share/quorix/ui/index.html", "<p>1.1.6</p>"},
                {"share/quorix/ui/old.js", "old"}};
    lay_out(install_root(), old_tree);
    // The installed tree sits at programs/quorix, and the staged tree sits beside it in the same
    // folder.
    lay_out(staged(), new_tree);
  }

  void TearDown() override {
    // The child is killed before the sandbox goes, because the files of a running program cannot
    // be deleted.
    if (running) running->kill();
    running.reset();
    SandboxTest::TearDown();
  }

  fs::path programs() const { return fs::absolute(root / "programs"); }
  fs::path install_root() const { return programs() / "quorix"; }
  fs::path staged() const { return programs() / ".quorix-update-0123456789abcdef"; }

  // The launcher, started from the program files, running until the test ends.
  void start_launcher(const fs::path& folder) {
    // With QUORIX_SLEEP_MS at 60000 the copy stays up for a minute. It echoes its argument, so
    // reading "ready" within 20 seconds shows that it has started.
    process::ChildOptions options;
    options.env = {{"QUORIX_SLEEP_MS", "60000"}};
    auto child = process::Child::start((folder / launcher).string(), {"ready"}, options);
    ASSERT_TRUE(child) << child.error();
    ASSERT_EQ(child->read_line(20s).text, "ready");
    running.emplace(std::move(*child));
  }

  // wait(0ms) returns at once, and it is true only after the child has ended.
  bool launcher_runs() { return running && !running->wait(0ms); }

  std::vector<fs::path> backups() const {
    std::vector<fs::path> found;
    // A backup is any entry beside the install root whose name is a unique name built on the
    // root's previous-tree prefix, with no suffix.
    const auto prefix = quorix::platform::previous_tree_prefix(install_root());
    for (const auto& e : fs::directory_iterator(programs()))
      if (quorix::platform::is_unique_name(e.path().filename().string(), prefix, "")) found.push_back(e.path());
    return found;
  }

  Tree old_tree;
  // Compared with the old tree, it drops docs and old.js and adds new-only.txt and the assets
  // folder, so entries both leave and arrive.
  const Tree new_tree = {{"bin", "/"},
                         {launcher, "launcher 1.2.0"},
                         {"bin/VERSION", "1.2.0"},
                         {"new-only.txt", "new"},
                         {"share", "/"},
                         {"share/quorix", "/"},
                         {"share/quorix/ui", "/"},
                         {"share/quorix/ui/assets", "/"},
                         {"share/quorix/ui/assets/app.js", "app 1.2.0"},
                         {"share/quorix/ui/index.html", "<p>1.2.0</p>"}};
  std::optional<process::Child> running;
};

TEST_F(WindowsSelfUpdate, TheNewTreeTakesThePlaceOfTheOneItsProgramRunsFrom) {
  start_launcher(install_root());

  auto installed = quorix::platform::install_update_tree(staged(), install_root());
  ASSERT_TRUE(installed) << installed.error();

  EXPECT_EQ(snapshot(install_root()), new_tree);
  EXPECT_TRUE(launcher_runs());
  // Every file has moved out of the staging folder; only its folders may stay.
  for (const auto& [path, content] : snapshot(staged())) EXPECT_EQ(content, "/") << path << " was left out";
  const auto kept = backups();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(snapshot(kept.front()), old_tree) << "the previous tree, its running program included, waits whole";
  EXPECT_EQ(std::distance(fs::directory_iterator(programs()), fs::directory_iterator()), 3)
      << "the root, the staging folder and the backup, nothing else";

  // It cannot go while its program runs; once that has ended, the next start removes it.
  running->kill();
  ASSERT_TRUE(running->wait(20s));
  // The leftovers can go only after the child has ended, and removing them leaves the installed
  // tree untouched.
  quorix::platform::remove_update_leftovers(install_root());
  EXPECT_TRUE(backups().empty());
  EXPECT_EQ(snapshot(install_root()), new_tree);
}

// Names a file to hold open and the tree it is in; the name also becomes the test's name through
// PrintTo and the instantiation.
struct Blocked {
  const char* name;
  bool in_new_tree;  // else in the installed tree
  const char* path;
};

void PrintTo(const Blocked& c, std::ostream* os) { *os << c.name; }

class WindowsSelfUpdateFailure : public WindowsSelfUpdate, public ::testing::WithParamInterface<Blocked> {};

// The entries are taken in name order: bin/, with the running program, has moved before
// share/ is reached, so each failure comes half-way.
TEST_P(WindowsSelfUpdateFailure, AnEntryThatCannotMoveLeavesBothTreesAsTheyWereByteForByte) {
  const auto& c = GetParam();
  start_launcher(install_root());
  const Tree staged_before = snapshot(staged());
  // The C runtime opens without FILE_SHARE_DELETE: the file cannot be renamed while open.
  std::ifstream held((c.in_new_tree ? staged() : install_root()) / c.path, std::ios::binary);
  // The stream stays open across install_update_tree and is closed right after, so the rename of
  // that one file fails part-way through the install.
  ASSERT_TRUE(held.is_open());

  auto installed = quorix::platform::install_update_tree(staged(), install_root());
  held.close();
  ASSERT_FALSE(installed);
  EXPECT_FALSE(installed.error().empty());

  // Both trees must be put back as they were, bin/ included, even though its program kept running
  // throughout.
  EXPECT_EQ(snapshot(install_root()), old_tree);
  EXPECT_EQ(snapshot(staged()), staged_before);
  // A failed install must leave no backup folder behind.
  EXPECT_TRUE(backups().empty());
  EXPECT_TRUE(launcher_runs());
}

// The three cases are a new file that cannot move in, an installed file that cannot move out, and
// old.js. old.js sorts after index.html and exists only in the old tree, so it is the last
// installed entry reached.
INSTANTIATE_TEST_SUITE_P(Cases, WindowsSelfUpdateFailure,
                         ::testing::Values(Blocked{"new_file_held_open", true, "share/quorix/ui/index.html"},
                                           Blocked{"installed_file_held_open", false, "share/quorix/ui/index.html"},
                                           Blocked{"last_installed_file_held_open", false, "share/quorix/ui/old.js"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WindowsSelfUpdate, TheNextStartRemovesOurBackupFoldersAndNothingElse) {
  const Tree backup = {{"bin", "/"}, {"bin/quorix-launcher.exe", "1.1.5"}, {"share", "/"}, {"share/a.html", "a"}};
  const Tree decoy = {{"keep.txt", "not ours"}};
  const std::vector<std::string> ours = {".quorix-previous-0123456789abcdef", ".quorix-previous-fedcba9876543210"};
  // Only a folder named by the prefix plus exactly 16 lowercase hex digits counts as a backup.
  // Every near miss here, and the file of that form laid out below, must stay.
  const std::vector<std::string> others = {
      ".quorix-previous-0123456789abcde",    // one digit short
      ".quorix-previous-0123456789abcdef0",  // one too many
      ".quorix-previous-ABCDEF0123456789",   // our names are lower case
      ".quorix-previous-0123456789abcdeg",
      ".quorix-previous-",
      ".quorix-previous-0123456789abcdef.old",
      "quorix-previous-0123456789abcdef",
      ".other-previous-0123456789abcdef",
      ".quorix-update-0123456789abcdef",
      ".quorix-previous-0123456789abcdef-previous-0123456789abcdef",
  };
  for (const auto& name : ours) lay_out(programs() / name, backup);
  for (const auto& name : others) lay_out(programs() / name, decoy);
  lay_out(programs(), {{".quorix-previous-aaaaaaaaaaaaaaaa", "a file with our name"}});
  const Tree beside_before = snapshot(programs());

  quorix::platform::remove_update_leftovers(install_root());

  Tree expected = beside_before;
  for (const auto& name : ours)
    std::erase_if(expected, [&](const auto& e) { return e.first == name || e.first.starts_with(name + "/"); });
  EXPECT_EQ(snapshot(programs()), expected);
  // The install root itself is never touched.
  EXPECT_EQ(snapshot(install_root()), old_tree);
}

TEST_F(WindowsSelfUpdate, ABackupWhoseProgramStillRunsIsLeftForALaterStart) {
  const fs::path backup = programs() / ".quorix-previous-0123456789abcdef";
  lay_out(backup, old_tree);
  // The launcher runs from inside the backup, so the backup cannot be removed yet.
  start_launcher(backup);

  quorix::platform::remove_update_leftovers(install_root());
  EXPECT_TRUE(fs::exists(backup / launcher)) << "a running program cannot be deleted";
  EXPECT_TRUE(launcher_runs());

  running->kill();
  ASSERT_TRUE(running->wait(20s));
  // Once the child has ended, a second pass removes the whole backup.
  quorix::platform::remove_update_leftovers(install_root());
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_EQ(snapshot(install_root()), old_tree);
}

}  // namespace
