#pragma once
// Helpers for tests that drive the simulated SteamVR: a private X server, the SteamVR
// programs laid out under LOCALAPPDATA, the events a command sends, and clean-up of the
// processes a test started. Events are recorded with EventLog (event_log.hpp).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "test_env.hpp"

namespace quorix::test {

// An Xvfb server on a free display, stopped when the object goes. available() is false
// when Xvfb is not installed.
class Xvfb {
 public:
  explicit Xvfb(const std::string& screen = "800x600x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  bool available() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Copies the simulated vrstartup.exe, vrserver.exe and vrmonitor.exe into
// LOCALAPPDATA/Quorix/SteamVR/bin/win64 (through sim/steamvr/install.sh); returns that folder.
std::filesystem::path install_sim_steamvr(const std::filesystem::path& localappdata);

// Kills every process started with QUORIX_SIM_TASK_SCOPE=scope in its environment.
void kill_scope(const std::string& scope);

// Polls `condition` every 50 ms until it holds or `limit` passes; returns its last value.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A sandbox whose processes only it sees: the task-list stand-ins are scoped to it, its
// processes are killed afterwards, and the SteamVR state of the process starts afresh.
class SteamVrSandbox : public SandboxTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the simulated SteamVR and starts its vrserver.exe directly; returns once
  // the task list shows it.
  void start_vrserver();
  // The file the tasklist stand-in appends one line to per run.
  std::filesystem::path tasklist_log() const { return root / "tasklist.log"; }
  size_t tasklist_runs();

  std::string scope;
};

}  // namespace quorix::test
