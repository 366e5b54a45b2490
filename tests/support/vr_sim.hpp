#pragma once
// Tests that drive the tracker subsystem against the simulated runtime module, loaded through
// the real dynamic loader from the SteamVR copy under the sandbox's LOCALAPPDATA.
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "steamvr_sim.hpp"

namespace quorix::test {

class VrSandbox : public SteamVrSandbox {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path steamvr_root() const { return localappdata() / "Quorix" / "SteamVR"; }
  std::filesystem::path settings_file() const { return localappdata() / "openvr" / "config" / "steamvr.vrsettings"; }

  // Installs the simulated SteamVR with this scene (replaced whole, as the demo does).
  void scene(const json& s);
  // Stops the simulated vrserver.exe.
  void stop_vrserver();
  // The messages sent to the driver mailbox, one "<to> <text>" each.
  std::vector<std::string> mailbox_lines();
};

}  // namespace quorix::test
