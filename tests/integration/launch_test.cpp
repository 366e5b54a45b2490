/*
 * Integration tests for launching programs, listing which launched programs still run, and running
 * uninstallers, inside a SteamVR sandbox where %LOCALAPPDATA% paths resolve to sandbox folders and
 * each .exe holds shell script text. Every test talks to the app only through invoke and checks
 * the effects on files, processes and the event log. They cover a launch that returns before the
 * program ends and starts it detached, one copy per program at a time, skipping a launch whose
 * image already shows in the task list, turning uninstall strings into msiexec /X or direct calls,
 * and SteamVR removal listing each folder it could not delete.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "core/files.hpp"
#include "event_log.hpp"
#include "invoke.hpp"
#include "platform/process.hpp"
#include "steamvr/vrserver.hpp"
#include "steamvr_sim.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::ordered_json;
using quorix::test::EventLog;
using quorix::test::invoke;
using quorix::test::invoke_ok;
using quorix::test::wait_until;

// The system's message for a missing file, which is what launching or uninstalling a path that
// does not exist reports.
std::string enoent() { return quorix::files::system_error_text(ENOENT); }

class Launch : public quorix::test::SteamVrSandbox {};

TEST_F(Launch, StartsTheExpandedPathDetachedAndReturnsAtOnce) {
  const auto marker = root / "started";
  // Writes its own pid to a temp file and renames it, so the test never reads a half-written
  // marker, then execs sleep, which keeps that pid alive.
  write_program(games_folder() / "demo" / "Demo.exe", "echo $$ > '" + marker.string() + ".tmp' && mv '" +
                                                          marker.string() + ".tmp' '" + marker.string() +
                                                          "'\nexec sleep 60\n");

  // A null result means success, answered while the program is still running.
  EXPECT_TRUE(invoke_ok("launch_software", {{"exePath", "%LOCALAPPDATA%/Quorix/Games/demo/Demo.exe"}}).is_null());
  ASSERT_TRUE(wait_until([&] { return fs::exists(marker); }));
  const pid_t pid = std::stoi(read(marker));
  // Still running after the command answered, and in a session of its own.
  EXPECT_EQ(::kill(pid, 0), 0);
  // getsid equal to the pid means the program leads a session of its own, detached from the
  // caller's.
  EXPECT_EQ(::getsid(pid), pid);
}

TEST_F(Launch, KnowsWhichStartedProgramsRunAndStartsEachOnlyOnce) {
  // Each program notes every start, then runs until its stop file appears.
  const auto program = [&](const std::string& game) {
    const auto folder = games_folder() / game;
    write_program(folder / "Game.exe", "echo started >> '" + (folder / "starts").string() + "'\nwhile [ ! -e '" +
                                           (folder / "stop").string() + "' ]; do sleep 0.05; done\n");
    return "%LOCALAPPDATA%/Quorix/Games/" + game + "/Game.exe";
  };
  const auto starts = [&](const std::string& game) { return read(games_folder() / game / "starts"); };
  // The order of running_programs is not asserted, so the list is sorted before comparing.
  const auto running = [] {
    auto list = invoke_ok("running_programs").get<std::vector<std::string>>();
    std::ranges::sort(list);
    return list;
  };
  const std::string a = program("alpha"), b = program("beta");

  EXPECT_EQ(running(), std::vector<std::string>{});
  ASSERT_TRUE(invoke_ok("launch_software", {{"exePath", a}}).is_null());
  ASSERT_TRUE(wait_until([&] { return starts("alpha") == "started\n"; }));
  // A second launch of alpha while it runs must not start another copy; it is checked only after
  // beta has started, which gives any second copy time to write.
  ASSERT_TRUE(invoke_ok("launch_software", {{"exePath", a}}).is_null());
  ASSERT_TRUE(invoke_ok("launch_software", {{"exePath", b}}).is_null());
  ASSERT_TRUE(wait_until([&] { return starts("beta") == "started\n"; }));
  EXPECT_EQ(starts("alpha"), "started\n") << "a second press started a second copy";
  EXPECT_EQ(running(), (std::vector<std::string>{a, b}));

  // Once it has ended, the program is no longer listed and starts again.
  write(games_folder() / "alpha" / "stop", "");
  // Waits for the ended program to drop out of the list before launching it again.
  ASSERT_TRUE(wait_until([&] { return running() == std::vector<std::string>{b}; }));
  // The stop file must go first, or the relaunched copy would end at once.
  fs::remove(games_folder() / "alpha" / "stop");
  ASSERT_TRUE(invoke_ok("launch_software", {{"exePath", a}}).is_null());
  ASSERT_TRUE(wait_until([&] { return starts("alpha") == "started\nstarted\n"; }));

  write(games_folder() / "alpha" / "stop", "");
  write(games_folder() / "beta" / "stop", "");
  // Stops both programs so nothing started by this test outlives it.
  EXPECT_TRUE(wait_until([&] { return running().empty(); }));
}

TEST_F(Launch, SkipsProgramsThatAlreadyRun) {
  struct Case {
    const char* path;
    const char* running;  // the image started first, or nullptr
    bool started;         // whether the launch is attempted (the path does not exist)
  };
  // None of these paths exist, so an attempted launch fails with the missing-file error while a
  // skipped one succeeds; the file name is matched against the running image ignoring case, and
  // VRStartup.exe is skipped while vrserver.exe runs.
  const Case cases[] = {
      {"/nowhere/SteamVR/bin/win64/VRStartup.exe", "vrserver.exe", false},
      {"/nowhere/SteamVR/bin/win64/VRStartup.exe", nullptr, true},
      {"/nowhere/DNP/HotFolderPrint.exe", "HotFolderPrint.exe", false},
      {"/nowhere/DNP/hotfolderprint.exe", "HotFolderPrint.exe", false},
      {"/nowhere/DNP/HotFolderPrint.exe", "vrserver.exe", true},
      {"/nowhere/Games/Demo.exe", "vrserver.exe", true},
  };
  const auto bin = quorix::test::install_sim_steamvr(localappdata());
  // A copy of the vrserver.exe program under another name gives the task list a second image name
  // to find.
  fs::copy_file(bin / "vrserver.exe", root / "HotFolderPrint.exe");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " with " + (c.running ? c.running : "nothing") + " running");
    // Ends whatever the previous case started, so each case begins with nothing running.
    quorix::test::kill_scope(scope);
    if (c.running) {
      const auto program = std::string(c.running) == "vrserver.exe" ? bin / "vrserver.exe" : root / c.running;
      ASSERT_TRUE(quorix::platform::process::spawn_detached(program.string(), {}));
      // Waits until the task list reports the image, so the launch below cannot run before the
      // process is visible.
      ASSERT_TRUE(wait_until([&] {
        auto out = quorix::platform::process::run("tasklist", {"/FI", std::string("IMAGENAME eq ") + c.running, "/NH"});
        return out && out->out.find(c.running) != std::string::npos;
      }));
    }
    // Clears the remembered vrserver check so each case looks afresh at what is running.
    quorix::steamvr::invalidate_vrserver_check();
    auto r = invoke("launch_software", {{"exePath", c.path}});
    if (c.started) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), "Impossible de lancer " + std::string(c.path) + " : " + enoent());
    } else {
      EXPECT_TRUE(r.has_value()) << r.error();
    }
  }
}

// The uninstallers: msiexec (the stand-in logs its arguments) and a program that logs
// its arguments, in a folder whose name holds a space.
class Uninstall : public Launch {
 protected:
  void SetUp() override {
    Launch::SetUp();
    env.set("QUORIX_SIM_MSIEXEC_LOG", msiexec_log().string());
    uninstaller = root / "Program Files" / "App" / "uninst.exe";
    // Appends each argument on its own line followed by "--", then exits with
    // QUORIX_TEST_UNINSTALL_EXIT, or 0 when it is unset.
    write_program(uninstaller, "{ for a; do echo \"$a\"; done; echo --; } >> '" + uninstaller_log().string() +
                                   "'\nexit \"${QUORIX_TEST_UNINSTALL_EXIT:-0}\"\n");
  }
  fs::path msiexec_log() const { return root / "msiexec.log"; }
  fs::path uninstaller_log() const { return root / "uninst.log"; }
  fs::path uninstaller;
};

TEST_F(Uninstall, RunsTheUninstallerAndReportsItsOutcome) {
  struct Case {
    std::string uninstall_string;
    std::string exit_code;
    std::string msiexec_log;      // arguments, one a line, then "--"
    std::string uninstaller_log;  // likewise
    std::optional<std::string> error;
  };
  const std::string code = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
  const std::string quoted = "\"" + uninstaller.string() + "\"";
  // An MsiExec string with /I or /X becomes /X with the product code plus /passive; a quoted path
  // runs that program with the rest of the string as one argument, e.g. "/S /D=C:\App" arrives as
  // a single line; a non-zero exit becomes an error naming the code; the unquoted path with its
  // space is not run and reports the missing-file error.
  const Case cases[] = {
      {"MsiExec.exe /I" + code, "0", "/X" + code + "\n/passive\n--\n", "", std::nullopt},
      {"MsiExec.exe /X" + code, "0", "/X" + code + "\n/passive\n--\n", "", std::nullopt},
      {"MsiExec.exe /I" + code, "194", "/X" + code + "\n/passive\n--\n", "", "Code de sortie : 194"},
      {quoted + " /SILENT", "0", "", "/SILENT\n--\n", std::nullopt},
      {quoted + " /S /D=C:\\App", "0", "", "/S /D=C:\\App\n--\n", std::nullopt},
      {quoted, "3", "", "--\n", "Code de sortie : 3"},
      {uninstaller.string(), "0", "", "", enoent()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uninstall_string + " exiting with " + c.exit_code);
    // Both logs are removed so each case reads only its own output, and a case that runs nothing
    // expects empty text.
    fs::remove(msiexec_log());
    fs::remove(uninstaller_log());
    // Both exit variables get the case's code, whichever uninstaller ends up running.
    env.set("QUORIX_SIM_MSIEXEC_EXIT", c.exit_code);
    env.set("QUORIX_TEST_UNINSTALL_EXIT", c.exit_code);

    // A fresh log per case, so only this case's events are compared.
    EventLog log;
    auto r = invoke("run_uninstaller", {{"id", "app-1"}, {"uninstallString", c.uninstall_string}});
    EXPECT_EQ(read(msiexec_log()), c.msiexec_log);
    EXPECT_EQ(read(uninstaller_log()), c.uninstaller_log);
    const ordered_json last = c.error ? ordered_json{{"id", "app-1"}, {"status", "error"}, {"message", *c.error}}
                                      : ordered_json{{"id", "app-1"}, {"status", "done"}, {"message", nullptr}};
    // Exactly two install events: installing, then done or error.
    EXPECT_EQ(log.named("install_event"),
              (std::vector<ordered_json>{
                  {{"id", "app-1"}, {"status", "installing"}, {"message", "Désinstallation en cours…"}}, last}));
    if (c.error) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), *c.error);
    } else {
      EXPECT_TRUE(r.has_value()) << r.error();
    }
  }
}

// A folder that cannot be removed: a file in it is immutable (root), or the folder is
// read-only (other users). Undone when the object goes.
class Undeletable {
 public:
  // The folder holds one file before locking: the immutable flag needs a file to mark, while the
  // read-only folder stops its entries from being removed; root uses the flag because permission
  // bits do not stop root.
  explicit Undeletable(const fs::path& folder) : folder_(folder), file_(folder / "locked") {
    fs::create_directories(folder);
    std::ofstream(file_) << "x";
    if (::geteuid() == 0)
      set_immutable(true);
    else
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  }
  ~Undeletable() {
    if (::geteuid() == 0)
      set_immutable(false);
    else
      fs::permissions(folder_, fs::perms::owner_all);
  }
  // The errno the removal is expected to report: EPERM for the immutable file, EACCES for the
  // read-only folder.
  static int error() { return ::geteuid() == 0 ? EPERM : EACCES; }

 private:
  void set_immutable(bool on) {
    // Reads the current flags before setting, so only the immutable bit changes.
    int fd = ::open(file_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    EXPECT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    ::close(fd);
  }
  fs::path folder_, file_;
};

TEST_F(Uninstall, SteamVrRemovalStopsSteamVrAndRemovesItsFolders) {
  // SteamVR must be running beforehand, so the test can show that removal stops it.
  start_vrserver();
  EXPECT_EQ(invoke_ok("check_steamvr_running"), true);
  const auto copy = localappdata() / "Quorix" / "SteamVR";
  // These folders must disappear, while calibration.json in the data folder must stay.
  const std::vector<fs::path> removed{copy, localappdata() / "openvr", localappdata() / "SteamVR",
                                      data_folder() / "vr_input"};
  for (const auto& f : removed) write(f / "file.txt", "x");
  write(data_folder() / "calibration.json", "{}");

  // The install folder is given in its %LOCALAPPDATA% form, which the command expands.
  EXPECT_TRUE(invoke_ok("uninstall_steamvr", {{"installDir", "%LOCALAPPDATA%/Quorix/SteamVR"}}).is_null());
  for (const auto& f : removed) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(data_folder() / "calibration.json"));
  // The server was stopped, and the check asks afresh instead of answering from memory.
  EXPECT_EQ(invoke_ok("check_steamvr_running"), false);

  // Nothing left to remove is a success too.
  EXPECT_TRUE(invoke_ok("uninstall_steamvr", {{"installDir", "%LOCALAPPDATA%/Quorix/SteamVR"}}).is_null());
}

TEST_F(Uninstall, SteamVrRemovalListsTheFoldersThatStay) {
  const auto copy = localappdata() / "Quorix" / "SteamVR";
  write(localappdata() / "openvr" / "openvrpaths.vrpath", "{}");
  write(data_folder() / "vr_input" / "a.json", "{}");
  // Two folders that cannot be removed, alongside two that can.
  Undeletable locked_copy(copy);
  Undeletable locked_settings(localappdata() / "SteamVR");

  auto r = invoke("uninstall_steamvr", {{"installDir", copy.string()}});
  ASSERT_FALSE(r.has_value());
  const auto why = quorix::files::system_error_text(Undeletable::error());
  // The error lists each folder that stayed with its reason, joined by " ; " and in this order,
  // while the removable folders are still deleted.
  EXPECT_EQ(r.error(), "Désinstallation incomplète : " + copy.string() + " : " + why + " ; " +
                           (localappdata() / "SteamVR").string() + " : " + why);
  EXPECT_FALSE(fs::exists(localappdata() / "openvr"));
  EXPECT_FALSE(fs::exists(data_folder() / "vr_input"));
}

}  // namespace
