/*
 * Checks how the SteamVR window code finds, hides and shows the simulated status window on a
 * private Xvfb display. SetUp points DISPLAY at that server and opens its own Xlib connection,
 * which the tests use to read the real map state and focus. It then starts the simulated SteamVR
 * and keeps the id of the first window found. Hidden mode comes from a file in the data folder,
 * which set_hidden_mode writes before a hiding pass reads it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "invoke.hpp"
#include "steamvr/vrserver.hpp"
#include "steamvr/windows.hpp"
#include "steamvr_sim.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

using quorix::test::invoke_ok;
using quorix::test::wait_until;
namespace steamvr = quorix::steamvr;

// SteamVR's status window from the simulated vrmonitor.exe, on a private X server, with
// SteamVR running.
class SteamVrWindows : public quorix::test::SteamVrSandbox {
 protected:
  void SetUp() override {
    SteamVrSandbox::SetUp();
    ASSERT_TRUE(xvfb.available()) << "Xvfb is not installed (scripts/setup installs it)";
    env.set("DISPLAY", xvfb.display());
    display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    quorix::test::install_sim_steamvr(localappdata());
    ASSERT_TRUE(invoke_ok("start_steamvr").is_null());
    // Waits until a window is listed before front() is read, since front() on an empty list is
    // invalid.
    ASSERT_TRUE(wait_until([&] { return !steamvr::steamvr_windows().empty(); }));
    window = steamvr::steamvr_windows().front().id;
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
    SteamVrSandbox::TearDown();
  }

  void set_hidden_mode(bool on) { write(data_folder() / "steamvr_hidden_on_startup.txt", on ? "1" : "0"); }

  // The window's state as the X server has it.
  int map_state() {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, static_cast<Window>(window), &a)) return -1;
    return a.map_state;
  }

  quorix::test::Xvfb xvfb;
  Display* display = nullptr;
  quorix::platform::top_windows::WindowId window = 0;
};

// After the restart the simulated vrmonitor gets an empty title. The wait ends only when some
// vrmonitor window exists, so the empty result shows that untitled window was filtered out, not
// that it was still missing.
TEST_F(SteamVrWindows, OnlyTitledWindowsOfVrmonitorCount) {
  auto windows = steamvr::steamvr_windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "SteamVR Status");
  EXPECT_TRUE(windows[0].program_path.ends_with("/vrmonitor.exe"));

  quorix::test::kill_scope(scope);
  steamvr::invalidate_vrserver_check();
  env.set("QUORIX_SIM_VRMONITOR_TITLE", "");
  ASSERT_TRUE(invoke_ok("start_steamvr").is_null());
  ASSERT_TRUE(wait_until([] {
    for (const auto& w : quorix::platform::top_windows::enumerate())
      if (w.program_path.ends_with("/vrmonitor.exe")) return true;
    return false;
  }));
  EXPECT_TRUE(steamvr::steamvr_windows().empty());
}

// With hidden mode off, a single pass leaves the window viewable. With it on, the started hider
// unmaps the window after some time, hence the wait.
TEST_F(SteamVrWindows, TheHiderHidesInHiddenModeOnly) {
  set_hidden_mode(false);
  steamvr::hide_windows_pass();
  EXPECT_EQ(map_state(), IsViewable);

  set_hidden_mode(true);
  steamvr::start_window_hider();
  EXPECT_TRUE(wait_until([&] { return map_state() == IsUnmapped; }));
}

// reset brings a stopped hider back into service. While the hider is stopped, start_window_hider
// does nothing, so the window shown by hand stays viewable through a 2.5 s pause. After a reset
// the same call hides the window again, and the last reset leaves the hider reset at the end.
TEST_F(SteamVrWindows, AStoppedHiderLeavesTheWindowAloneUntilReset) {
  using namespace std::chrono_literals;
  auto& hider = steamvr::window_hider();
  set_hidden_mode(true);
  ASSERT_TRUE(hider.reset(10s));
  steamvr::start_window_hider();
  ASSERT_TRUE(wait_until([&] { return map_state() == IsUnmapped; }));

  ASSERT_TRUE(hider.stop(10s));
  ASSERT_TRUE(quorix::platform::top_windows::show(window));
  ASSERT_TRUE(wait_until([&] { return map_state() == IsViewable; }));
  steamvr::start_window_hider();  // a stopped service stays stopped
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(map_state(), IsViewable);

  ASSERT_TRUE(hider.reset(10s));
  steamvr::start_window_hider();
  EXPECT_TRUE(wait_until([&] { return map_state() == IsUnmapped; }));
  EXPECT_TRUE(hider.reset(10s));
}

// Opening pairing maps the window and gives it input focus, which is read back through this
// fixture's own X connection. The hider pass skips the window while pairing is open, and closing
// pairing hides it again.
TEST_F(SteamVrWindows, PairingShowsTheWindowAndClosingHidesItAgain) {
  set_hidden_mode(true);
  steamvr::hide_windows_pass();
  ASSERT_EQ(map_state(), IsUnmapped);

  EXPECT_TRUE(invoke_ok("open_steamvr_pairing").is_null());
  EXPECT_EQ(map_state(), IsViewable);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  EXPECT_EQ(focus, static_cast<Window>(window));

  steamvr::hide_windows_pass();  // the hider leaves the pairing window alone
  EXPECT_EQ(map_state(), IsViewable);

  EXPECT_TRUE(invoke_ok("close_steamvr_pairing").is_null());
  EXPECT_EQ(map_state(), IsUnmapped);
}

// With the server killed and the cache dropped, opening pairing has to start SteamVR itself. The
// cache is dropped again so that the check sees the new server.
TEST_F(SteamVrWindows, PairingWithoutARunningServerStartsSteamVr) {
  quorix::test::kill_scope(scope);
  steamvr::invalidate_vrserver_check();
  ASSERT_FALSE(steamvr::vrserver_running());

  EXPECT_TRUE(invoke_ok("open_steamvr_pairing").is_null());
  steamvr::invalidate_vrserver_check();
  EXPECT_TRUE(steamvr::vrserver_running());
  auto windows = steamvr::steamvr_windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(windows[0].visible);
  invoke_ok("close_steamvr_pairing");
}

}  // namespace
