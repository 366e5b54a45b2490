/*
 * Checks that camera::start_hot_folder_print launches the program only from the folder a simulated
 * registry names, and at most once. The fixture points the simulator at the sandbox through
 * environment variables, writes registry.json with one uninstall entry, and reads the log to which
 * each launch adds a line. TearDown sends SIGTERM to every process the log lists, so no launched
 * copy outlives its test.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "camera/hot_folder.hpp"
#include "camera_sim.hpp"
#include "test_env.hpp"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;

class HotFolder : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    env.set("QUORIX_SIM_TASK_SCOPE", root.string());
    env.set("QUORIX_SIM_HOTFOLDER_LOG", log().string());
    env.set("QUORIX_SIM_HOTFOLDER_SECONDS", "60");
  }
  void TearDown() override {
    // Each log line is read as holding a process id from its ninth character on; std::stoi stops
    // at the space before the folder.
    for (const auto& line : started()) ::kill(std::stoi(line.substr(8)), SIGTERM);
    SandboxTest::TearDown();
  }
  fs::path log() const { return root / "hotfolder.log"; }
  std::vector<std::string> started() const {
    std::ifstream in(log());
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // with_program false leaves the registered folder empty, so the registry points at a place with
  // nothing to run.
  void install_at(const fs::path& location, bool with_program) {
    fs::create_directories(location);
    if (with_program)
      fs::copy_file(source_dir() / "sim" / "camera" / "HotFolderPrint.exe", location / "HotFolderPrint.exe");
    const json entry = {{"DisplayName", {{"type", "REG_SZ"}, {"data", "DNP HotFolderPrint 1.5"}}},
                        {"InstallLocation", {{"type", "REG_SZ"}, {"data", location.string()}}}};
    const json store = {
        {"HKLM", {{"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{DNP}", entry}}},
        {"HKCU", json::object()}};
    write(root / "registry.json", store.dump());
  }
};

TEST_F(HotFolder, TheInstalledCopyStartsOnceInItsFolder) {
  install_at(root / "DNP", true);
  camera::start_hot_folder_print();
  ASSERT_TRUE(eventually([&] { return started().size() == 1; }));
  EXPECT_TRUE(started()[0].ends_with(" " + (root / "DNP").string())) << started()[0];
  camera::start_hot_folder_print();
  // The half second gives a second, unwanted launch time to reach the log before the count is
  // checked again.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(started().size(), 1u);
}

TEST_F(HotFolder, NothingStartsWithoutAnInstalledCopyEvenWhenTheWorkingFolderHoldsOne) {
  // Where the usual Windows folders do not exist, their text names a file in the working
  // folder: a copy planted there must never run.
  install_at(root / "DNP", false);
  const fs::path planted = root / "C:\\DNP\\HotFolderPrint\\HotFolderPrint.exe";
  fs::copy_file(source_dir() / "sim" / "camera" / "HotFolderPrint.exe", planted);
  const fs::path previous = fs::current_path();
  // The sandbox root is the working folder during the call, so a relative look-up of that Windows
  // path would find the planted copy; it is restored before any assertion can return.
  fs::current_path(root);
  camera::start_hot_folder_print();
  fs::current_path(previous);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(started().empty()) << started()[0];
}

}  // namespace
}  // namespace quorix::test
