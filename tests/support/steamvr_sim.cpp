/*
 * Provides process plumbing for SteamVR tests. Xvfb runs as a forked child that reports its
 * display number on a pipe, and install_sim_steamvr runs the sim's install script. kill_scope
 * finds processes through /proc by an environment entry and waits until each has ended.
 * SteamVrSandbox ties these to gtest's SetUp and TearDown, so each test gets its own scope, reset
 * SteamVR flags and no leftover processes.
 */
#include "steamvr_sim.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/process.hpp"
#include "steamvr/restart_flag.hpp"
#include "steamvr/vrserver.hpp"
#include "steamvr/windows.hpp"
#include "test_env.hpp"

namespace quorix::test {

namespace fs = std::filesystem;

Xvfb::Xvfb(const std::string& screen) {
  bool installed = false;
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
    installed = installed || fs::exists(fs::path(dir) / "Xvfb");
  // Without an Xvfb binary in these folders the object keeps an empty display, which available()
  // reports, instead of throwing.
  if (!installed) return;
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(fds[1], 3);
    if (fds[0] != 3) ::close(fds[0]);
    if (fds[1] != 3) ::close(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  // Xvfb writes the display number it chose once it accepts connections.
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  // No digits before the pipe closed means Xvfb ended without reporting a display.
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
}

Xvfb::~Xvfb() {
  // pid_ stays -1 when Xvfb was not found, so nothing is signalled; waitpid reaps the child.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

fs::path install_sim_steamvr(const fs::path& localappdata) {
  auto out = platform::process::run((source_dir() / "sim" / "steamvr" / "install.sh").string(),
                                    {localappdata.string(), binary_dir().string()});
  // Throws both when the script cannot run, with the error text, and when it exits nonzero, with
  // its stderr.
  if (!out || out->exit_code != 0) throw std::runtime_error("install.sh failed: " + (out ? out->err : out.error()));
  return localappdata / "Quorix" / "SteamVR" / "bin" / "win64";
}

namespace {
bool ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  // No stat line means the process is gone. Otherwise the state letter after the last ") " is
  // read, since the command name in parentheses may contain spaces or parentheses. A zombie ("Z")
  // counts as ended.
  if (!std::getline(in, stat)) return true;
  auto close = stat.rfind(") ");
  return close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0;
}
}  // namespace

void kill_scope(const std::string& scope) {
  const std::string entry = "QUORIX_SIM_TASK_SCOPE=" + scope;
  std::vector<pid_t> killed;
  for (const auto& dir : fs::directory_iterator("/proc")) {
    const auto name = dir.path().filename().string();
    // Only numeric /proc entries are processes. This process is skipped, although its environment
    // carries the same entry.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (pid == ::getpid()) continue;
    std::ifstream in(dir.path() / "environ", std::ios::binary);
    std::string var;
    // environ holds NUL-separated NAME=value entries. The match is exact, so a scope that only
    // shares a prefix is not killed.
    while (std::getline(in, var, '\0')) {
      if (var == entry) {
        ::kill(pid, SIGKILL);
        killed.push_back(pid);
        break;
      }
    }
  }
  // Waits up to the default 10 s for each killed process; the result is not checked.
  for (pid_t pid : killed) wait_until([pid] { return ended(pid); });
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // Checks once more at the deadline, so a condition that became true during the last sleep
    // still counts.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void SteamVrSandbox::SetUp() {
  SandboxTest::SetUp();
  // The fresh temp root doubles as the scope, so each test's processes carry a different entry.
  scope = root.string();
  env.set("QUORIX_SIM_TASK_SCOPE", scope);
  env.set("QUORIX_SIM_TASKLIST_LOG", tasklist_log().string());
  // Clears simulation knobs and DISPLAY left in the caller's environment; env restores them
  // afterwards.
  for (const char* v : {"QUORIX_SIM_VRSERVER_DELAY_MS", "QUORIX_SIM_VRSERVER_NEVER", "QUORIX_STEAMVR_START_TIMEOUT_MS",
                        "QUORIX_SIM_VRMONITOR_TITLE", "DISPLAY"})
    env.unset(v);
  // SteamVR state lives in the process and outlives tests, so it is reset here and again in
  // TearDown.
  steamvr::invalidate_vrserver_check();
  steamvr::clear_restart_needed();
  steamvr::close_steamvr_pairing();
}

void SteamVrSandbox::TearDown() {
  // Kills scoped processes before the base TearDown deletes the root they may still be using.
  kill_scope(scope);
  steamvr::invalidate_vrserver_check();
  SandboxTest::TearDown();
}

void SteamVrSandbox::start_vrserver() {
  const auto bin = install_sim_steamvr(localappdata());
  auto started = platform::process::spawn_detached((bin / "vrserver.exe").string(), {});
  ASSERT_TRUE(started) << started.error();
  // The cached check is invalidated on each poll, so each poll reads a fresh answer.
  ASSERT_TRUE(wait_until([] {
    steamvr::invalidate_vrserver_check();
    return steamvr::vrserver_running();
  }));
}

size_t SteamVrSandbox::tasklist_runs() {
  std::ifstream in(tasklist_log());
  size_t n = 0;
  // Counts one line per run; a missing log gives 0.
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

}  // namespace quorix::test
