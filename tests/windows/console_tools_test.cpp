// The launcher's calls of Windows console tools and its reading of their output, on
// Windows: tasklist, schtasks, getmac and wmic, played by the stand-ins of sim/win32 in the
// system folder, where the launcher's program lookup finds them before PATH.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.hpp"
#include "settings/identity.hpp"
#include "software/launch.hpp"
#include "steamvr/vrserver.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
namespace process = quorix::platform::process;
using namespace std::chrono_literals;

class ConsoleTools : public quorix::test::SandboxTest {
 protected:
  // A program that runs under `name` until the test ends.
  process::Child run_as(const std::string& name) {
    const auto copy = root / "programs" / name;
    fs::create_directories(copy.parent_path());
    fs::copy_file(quorix::test::binary_dir() / "tests" / "windows" / "print_args.exe", copy);
    process::ChildOptions options;
    options.env = {{"QUORIX_SLEEP_MS", "60000"}};
    auto child = process::Child::start(fs::absolute(copy).string(), {}, options);
    if (!child) throw std::runtime_error(child.error());
    return std::move(*child);
  }
};

TEST_F(ConsoleTools, TasklistFindsRunningProgramsByImageNameOnly) {
  struct Case {
    const char* running;  // nullptr: nothing
    bool vrserver;
    bool hot_folder;
  };
  const Case cases[] = {
      {nullptr, false, false},
      {"vrserver.exe", true, false},
      {"HotFolderPrint.exe", false, true},
      {"HotFolderPrinter.exe", false, false},
      {"vrserver.exe.exe", false, false},
  };
  for (const auto& c : cases) {
    std::optional<process::Child> child;
    if (c.running) child.emplace(run_as(c.running));
    quorix::steamvr::invalidate_vrserver_check();
    auto vrserver = quorix::steamvr::check_vrserver();
    ASSERT_TRUE(vrserver) << vrserver.error();
    EXPECT_EQ(*vrserver, c.vrserver) << (c.running ? c.running : "nothing");
    EXPECT_EQ(quorix::software::hot_folder_print_running(), c.hot_folder) << (c.running ? c.running : "nothing");
    if (child) child->kill();
  }
}

TEST_F(ConsoleTools, SchtasksRunsOnlyTasksThatExist) {
  env.set("QUORIX_SIM_SCHTASKS_TASKS", "QuorixLauncher;Other");
  const std::pair<const char*, int> cases[] = {{"QuorixLauncher", 0}, {"Other", 0}, {"Missing", 1}};
  for (const auto& [task, code] : cases) {
    auto out = process::run("schtasks", {"/Run", "/TN", task});
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->exit_code, code) << task;
  }
}

// wmic writes UTF-16 after a byte-order mark; its identifiers come before any adapter's.
TEST_F(ConsoleTools, MachineIdComesFromWmicFirst) {
  env.set("QUORIX_SIM_MACS", "00-1A-2B-3C-4D-5E");
  struct Case {
    const char* serials;  // nullptr: unset
    const char* uuid;
    std::string id;
  };
  const Case cases[] = {
      {"Disque-Été;WD-77", "4C4C4544-0042", "Disque-Été|4C4C4544-0042"},  // the first disk only
      {nullptr, "4C4C4544-0042", "4C4C4544-0042"},
      {nullptr, nullptr, "00:1A:2B:3C:4D:5E"},
  };
  for (const auto& c : cases) {
    if (c.serials)
      env.set("QUORIX_SIM_DISK_SERIALS", c.serials);
    else
      env.unset("QUORIX_SIM_DISK_SERIALS");
    if (c.uuid)
      env.set("QUORIX_SIM_PRODUCT_UUID", c.uuid);
    else
      env.unset("QUORIX_SIM_PRODUCT_UUID");
    EXPECT_EQ(quorix::settings::get_machine_id(), c.id) << (c.serials ? c.serials : "no serials");
  }
}

TEST_F(ConsoleTools, MachineIdIsTheFirstConnectedAdapter) {
  const std::pair<const char*, const char*> cases[] = {
      {"00-1A-2B-3C-4D-5E", "00:1A:2B:3C:4D:5E"},
      {"N/A;00-00-00-00-00-00;0A-0B-0C-0D-0E-0F", "0A:0B:0C:0D:0E:0F"},
  };
  for (const auto& [macs, id] : cases) {
    env.set("QUORIX_SIM_MACS", macs);
    EXPECT_EQ(quorix::settings::get_machine_id(), id) << macs;
  }
}

}  // namespace
