/*
 * Builds the tracker tests' sandbox on top of the SteamVR one. SetUp clears three tracker
 * environment switches and all tracker module state, installs the simulated SteamVR and creates
 * the settings folder. TearDown clears the state again and waits for pairing to end before the
 * base teardown runs. Scenes are always written whole, and the driver mailbox is read back line by
 * line.
 */
#include "vr_sim.hpp"

#include <fstream>

#include "steamvr/restart_flag.hpp"
#include "steamvr/vrserver.hpp"
#include "vr/connection.hpp"
#include "vr/extra_buttons.hpp"
#include "vr/input_actions.hpp"
#include "vr/loop.hpp"
#include "vr/pairing.hpp"
#include "vr/roles.hpp"

namespace quorix::test {

namespace fs = std::filesystem;

namespace {

void forget_vr_state() {
  vr::reset_tracker_loop();
  vr::stop_tracker_pairing();
  vr::shutdown_connection();
  vr::reset_button_masks();
  vr::invalidate_role_map();
  vr::clear_extra_buttons();
}

}  // namespace

void VrSandbox::SetUp() {
  SteamVrSandbox::SetUp();
  // Cleared so that a value left in the environment cannot change how the tracker code behaves
  // during the test.
  for (const char* v : {"QUORIX_PAIRING_SECOND_MS", "QUORIX_LEGACY_ONLY", "QUORIX_INPUT_DEBUG"}) env.unset(v);
  // Runs before the install so that loop, pairing, connection and role state left by an earlier
  // test in this process does not carry over.
  forget_vr_state();
  install_sim_steamvr(localappdata());
  fs::create_directories(settings_file().parent_path());
}

void VrSandbox::TearDown() {
  forget_vr_state();
  // The pairing thread ends within one of its steps once the flag is down.
  wait_until([] { return !vr::is_tracker_pairing(); });
  SteamVrSandbox::TearDown();
}

void VrSandbox::scene(const json& s) {
  fs::create_directories(steamvr_root());
  // Written beside the target and renamed over it, so a reader of sim_scene.json never sees a
  // half-written scene.
  const fs::path temporary = steamvr_root() / "sim_scene.json.new";
  write(temporary, s.dump(2));
  fs::rename(temporary, steamvr_root() / "sim_scene.json");
}

void VrSandbox::stop_vrserver() {
  kill_scope(scope);
  steamvr::invalidate_vrserver_check();
}

std::vector<std::string> VrSandbox::mailbox_lines() {
  // If the mailbox file does not exist yet, the result is an empty list, because getline fails at
  // once on an unopened stream.
  std::ifstream in(steamvr_root() / "sim_mailbox.log");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace quorix::test
