/*
 * Drives the real quorix-launcher binary on a test desktop. Each test writes a small UI (an index
 * page, config.js and a probe script) into the sandbox, and points the launcher at it and at the
 * display through environment variables. It then forks the launcher and watches windows and their
 * states through the Desktop helper. The probe page calls commands and registers global shortcuts,
 * and it stores every result as a game record whose name field holds the value, so the test learns
 * what the page saw by reading files. Keys pressed on the desktop fire those shortcuts, so window
 * changes happen in a known order.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "base/json.hpp"
#include "core/files.hpp"
#include "desktop.hpp"
#include "http_server.hpp"
#include "platform/process.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A page standing in for the UI: it calls commands, listens to events and registers
// global shortcuts, and leaves what it saw as game records the test can read.
constexpr const char* probe_js = R"JS(
const q = window.quorix;
const record = (id, name) => q.invoke('write_game_info', { gameId: id, name, version: '1', launchExe: '', coverUrl: '' });
const seen = [];
window.addEventListener('quorix:event', (e) => {
  if (e.detail.event !== 'install_event') return;
  seen.push(e.detail.payload.status);
  if (e.detail.payload.status === 'done' || e.detail.payload.status === 'error') record('events', seen.join(','));
});
q.invoke('get_kiosk_on_startup').then((v) => record('roundtrip', String(v)));
q.invoke('write_game_info', { gameId: 'x' }).catch((err) => record('rejected', String(err && err.message || err)));
q.invoke('read_game_info', { gameId: '../../x' }).then((v) => record('nulls', String(v)));
q.invoke('list_monitors').then((m) => record('monitors', JSON.stringify(m)));
const reach = (path) => fetch(path).then((r) => (r.ok ? r.text() : 'refused'), () => 'refused');
Promise.all(['/library/game-1', '/escape.txt', '/%2e%2e/secret.txt', '/..%5csecret.txt'].map(reach))
  .then((got) => record('static', got.map((t) => (t.startsWith('<!doctype') ? 'page' : t)).join(',')));
// The calibration's round trip: remember the window, cover a monitor, put the window back.
let remembered = null;
let rounds = 0;
const remember = () => q.invoke('get_window_state').then((s) => { remembered = s; return record('state', JSON.stringify(s)); });
const putBack = () => {
  const s = remembered;
  const args = { x: s.x, y: s.y, width: s.width, height: s.height, maximized: s.maximized, fullscreen: s.fullscreen, alwaysOnTop: s.always_on_top };
  return q.invoke('restore_window_state', args).then(() => record('restored', String(++rounds)));
};
Promise.all([
  q.shortcuts.register('CmdOrCtrl+Shift+S', remember),
  q.shortcuts.register('CmdOrCtrl+Shift+R', putBack),
  q.invoke('restore_window_state', { x: 0, y: 0, width: 0, height: 600, maximized: false, fullscreen: false, alwaysOnTop: false })
    .catch((err) => record('bad-size', String(err && err.message || err))),
  q.shortcuts.register('CmdOrCtrl+Shift+K', () => q.invoke('apply_kiosk_mode', { enabled: false }).then(() => record('kiosk-off', 'ok'))),
  q.shortcuts.register('CmdOrCtrl+Shift+M', () => q.invoke('apply_kiosk_mode', { enabled: true }).then(() => record('kiosk-on', 'ok'))),
  q.shortcuts.register('CmdOrCtrl+Shift+C', () => q.invoke('cover_monitor', { x: 100, y: 60, w: 1000, h: 700 }).then(() => record('covered', 'ok'))),
]).then(() => record('ready', 'ok'));
if (q.updater) {
  let chunks = 0;
  q.updater.check()
    .then((offer) => record('update-offer', offer ? offer.version : 'none'))
    .then(() => q.updater.downloadAndInstall((downloaded) => { if (downloaded > 0) chunks += 1; }))
    .then(() => record('update-done', chunks > 0 ? 'installed with progress' : 'installed without progress'))
    .catch((err) => record('update-done', String(err && err.message || err)));
}
if (window.probeArchive) {
  q.invoke('download_and_extract_zip', {
    id: 'probe', url: window.probeArchive, filename: 'probe.zip', extractPath: window.probeTarget,
    postInstallCmd: null, postInstallArgs: [],
  });
}
)JS";

// Each test gets a fresh Desktop and a ui folder under the sandbox root. Variables set before
// start_launcher forks are inherited by the launcher. TearDown kills and reaps any launcher that
// is still running.
class DesktopShell : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    try {
      // A desktop that cannot start becomes a fatal failure in SetUp, so gtest skips the test body
      // instead of running it with a null desktop.
      desktop = std::make_unique<quorix::test::Desktop>();
    } catch (const std::exception& e) {
      FAIL() << "no desktop for the shell: " << e.what();
    }
    ui = root / "ui";
    // config.js loads before probe.js, so window.probeArchive and window.probeTarget, written by a
    // test into config.js, are set when the probe runs. The empty default skips the archive step.
    write(ui / "index.html",
          "<!doctype html><html><head><script src=\"/config.js\"></script>"
          "<script src=\"/probe.js\"></script></head><body>probe</body></html>");
    write(ui / "probe.js", probe_js);
    write(ui / "config.js", "");
    // The page for the launcher's second window, titled "Quorix cursor", which the first test
    // looks for.
    write(ui / "cursor-overlay.html", "<!doctype html><title>Quorix cursor</title>");
    env.set("DISPLAY", desktop->display());
    env.set("QUORIX_UI_DIR", ui.string());
    // Temporary files the launcher makes stay under the sandbox root; the folder is created
    // because TMPDIR must name an existing directory.
    env.set("TMPDIR", (root / "tmp").string());
    fs::create_directories(root / "tmp");
  }

  // pid -1 means no launcher is running, or that a test already reaped it, so no unrelated pid is
  // signalled. The launcher is reaped here so no zombie outlives the test.
  void TearDown() override {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    desktop.reset();
    SandboxTest::TearDown();
  }

  void start_launcher() {
    // The child execs the launcher with no arguments. 127 is its exit code if exec fails, and
    // _exit skips the destructors and handlers copied from the test process.
    pid = ::fork();
    if (pid == 0) {
      const std::string exe = (quorix::test::binary_dir() / "quorix-launcher").string();
      ::execl(exe.c_str(), exe.c_str(), nullptr);
      ::_exit(127);
    }
  }

  // Polls every 50 ms, for 20 s by default, and checks once more after the deadline, so a
  // condition that turns true during the last sleep still counts.
  static bool eventually(const std::function<bool()>& ok, std::chrono::milliseconds limit = 20s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (ok()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return ok();
  }

  // Reads back what the probe wrote through write_game_info, from games_folder()/id/game.json. An
  // empty string means the page has not recorded that id yet.
  std::string recorded(const std::string& id) {
    auto text = quorix::files::read(games_folder() / id / "game.json");
    if (!text) return "";
    return quorix::json::parse(*text)["name"];
  }

  bool has_state(unsigned long w, const std::string& atom) {
    auto states = desktop->wm_state(w);
    return std::find(states.begin(), states.end(), atom) != states.end();
  }

  // Waits for a window titled Quorix to exist and be viewable. On timeout it adds a failure and
  // returns 0 without stopping the test.
  unsigned long main_window() {
    std::optional<unsigned long> w;
    EXPECT_TRUE(eventually([&] { return (w = desktop->find_window("Quorix")) && desktop->is_viewable(*w); }));
    return w.value_or(0);
  }

  std::unique_ptr<quorix::test::Desktop> desktop;
  fs::path ui;
  pid_t pid = -1;
};

TEST_F(DesktopShell, OpensBothWindowsAndCarriesCommandsAndEvents) {
  quorix::test::HttpServer server;
  auto zip_dir = root / "zipsrc";
  write(zip_dir / "a.txt", "a");
  auto zip = root / "a.zip";
  // bsdtar's -a picks the zip format from the .zip name. The archive is served over HTTP for the
  // probe's download_and_extract_zip.
  ASSERT_EQ(
      quorix::platform::process::run("bsdtar", {"-a", "-cf", zip.string(), "-C", zip_dir.string(), "."})->exit_code, 0);
  server.route("/a.zip", {200, read(zip)});
  write(ui / "config.js", "window.probeArchive = '" + server.url("/a.zip") + "'; window.probeTarget = '" +
                              (root / "extracted").string() + "';");
  write(root / "secret.txt", "outside");
  // A link inside ui that points at a file outside it. "static" must report it as refused, like
  // the two encoded ".." paths, while /library/game-1 is served the index page.
  fs::create_symlink(root / "secret.txt", ui / "escape.txt");
  start_launcher();

  auto main = main_window();
  // 1280x800 is the main window's size at first start.
  EXPECT_EQ(desktop->size(main), std::make_pair(1280, 800));

  for (const char* id : {"roundtrip", "nulls", "rejected", "monitors", "static"})
    ASSERT_TRUE(eventually([&] { return !recorded(id).empty(); })) << id;
  EXPECT_EQ(recorded("roundtrip"), "false");
  EXPECT_EQ(recorded("nulls"), "null");
  // The probe called write_game_info with only gameId, so the command is rejected for the missing
  // name before it writes anything.
  EXPECT_EQ(recorded("rejected"), "invalid argument `name` for command `write_game_info`: missing required key");
  // The app scheme serves a route of the page, and nothing through a link out or an escaped path.
  EXPECT_EQ(recorded("static"), "page,refused,refused,refused");

  // install_event is sent from a worker thread of the pool and still reaches the page.
  ASSERT_TRUE(eventually([&] { return !recorded("events").empty(); }));
  // The probe appends each install_event status and records the list on done or error. An error
  // would therefore show up as the last item here.
  EXPECT_EQ(recorded("events"), "downloading,installing,done");
  EXPECT_TRUE(fs::exists(root / "extracted" / "a.txt"));

  // The test desktop has a single 1920x1080 screen, which list_monitors reports with is_primary
  // false.
  EXPECT_EQ(recorded("monitors"), R"([{"id":"screen","x":0,"y":0,"width":1920,"height":1080,"is_primary":false}])");

  // The overlay window exists but is not mapped, and has no input rectangles.
  auto overlay = desktop->find_window("Quorix cursor");
  ASSERT_TRUE(overlay.has_value());
  EXPECT_FALSE(desktop->is_viewable(*overlay));
  EXPECT_EQ(desktop->input_rectangles(*overlay), 0);
}

// The flag file "1" makes the launcher start full screen and above. While kiosk mode holds, a
// close request is ignored: after 500 ms the window is still viewable, and waitpid with WNOHANG
// returns 0, meaning the launcher still runs.
TEST_F(DesktopShell, KioskModeHoldsTheScreenUntilItIsLeft) {
  write(data_folder() / "kiosk_on_startup.txt", "1");
  start_launcher();
  auto main = main_window();
  ASSERT_TRUE(eventually(
      [&] { return has_state(main, "_NET_WM_STATE_FULLSCREEN") && has_state(main, "_NET_WM_STATE_ABOVE"); }));
  // The ready record means every shortcut is registered; keys pressed before it would be lost.
  ASSERT_TRUE(eventually([&] { return recorded("ready") == "ok"; }));

  desktop->request_close(main);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(desktop->is_viewable(main));
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);

  // The page's global shortcut leaves kiosk mode, even without the keyboard focus.
  desktop->press_keys({"Control_L", "Shift_L", "k"});
  ASSERT_TRUE(eventually([&] { return recorded("kiosk-off") == "ok"; }));
  EXPECT_TRUE(eventually(
      [&] { return !has_state(main, "_NET_WM_STATE_FULLSCREEN") && !has_state(main, "_NET_WM_STATE_ABOVE"); }));

  desktop->request_close(main);
  int status = 0;
  ASSERT_TRUE(eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
  // The launcher was reaped just above, so TearDown must not signal or wait on this pid again.
  pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(DesktopShell, AMaximisedWindowIsRestoredBeforeGoingFullScreenAndMaximisedAgainAfter) {
  start_launcher();
  auto main = main_window();
  ASSERT_TRUE(eventually([&] { return recorded("ready") == "ok"; }));
  // Maximising first checks that going full screen removes both maximised atoms, and that leaving
  // kiosk mode brings them back.
  desktop->request_maximize(main);
  ASSERT_TRUE(eventually([&] { return has_state(main, "_NET_WM_STATE_MAXIMIZED_VERT"); }));

  desktop->press_keys({"Control_L", "Shift_L", "m"});
  ASSERT_TRUE(eventually([&] { return recorded("kiosk-on") == "ok"; }));
  EXPECT_TRUE(eventually([&] { return has_state(main, "_NET_WM_STATE_FULLSCREEN"); }));
  EXPECT_FALSE(has_state(main, "_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_FALSE(has_state(main, "_NET_WM_STATE_MAXIMIZED_HORZ"));

  // Leaving kiosk mode puts the window back as it was before.
  desktop->press_keys({"Control_L", "Shift_L", "k"});
  ASSERT_TRUE(eventually([&] { return recorded("kiosk-off") == "ok"; }));
  EXPECT_TRUE(eventually([&] {
    return !has_state(main, "_NET_WM_STATE_FULLSCREEN") && has_state(main, "_NET_WM_STATE_MAXIMIZED_VERT") &&
           has_state(main, "_NET_WM_STATE_MAXIMIZED_HORZ");
  }));
}

TEST_F(DesktopShell, CoverMonitorPutsTheWindowOnTopOverTheRectangle) {
  start_launcher();
  auto main = main_window();
  ASSERT_TRUE(eventually([&] { return recorded("ready") == "ok"; }));
  // Ctrl+Shift+C calls cover_monitor with 1000x700 at 100,60. The window takes that size and is
  // kept above.
  desktop->press_keys({"Control_L", "Shift_L", "c"});
  ASSERT_TRUE(eventually([&] { return recorded("covered") == "ok"; }));
  EXPECT_TRUE(eventually([&] { return desktop->size(main) == std::make_pair(1000, 700); }));
  EXPECT_TRUE(has_state(main, "_NET_WM_STATE_ABOVE"));
}

// What the calibration does around covering a monitor: each window comes back as it was,
// wherever it stood and whatever state the window manager had given it.
TEST_F(DesktopShell, AWindowCoveringAMonitorComesBackAsItWas) {
  start_launcher();
  auto main = main_window();
  ASSERT_TRUE(eventually([&] { return recorded("ready") == "ok"; }));
  // The probe asked restore_window_state for width 0, and it was refused with this message.
  EXPECT_EQ(recorded("bad-size"), "Taille de fenêtre invalide");

  const std::vector<std::string> maximised = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"};
  const std::vector<std::string> fullscreen = {"_NET_WM_STATE_FULLSCREEN"};
  // Each case sets up a window state and lists which of the four watched atoms should be set.
  // remembered is the fragment get_window_state must report for those atoms.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> states;
    const char* remembered;  // what get_window_state reads of the states
    // The window manager sets the states before it gives the window its new place and size.
    bool fills_screen = false;
  };
  // The full test screen at the origin, which full screen and maximised both fill on this desktop.
  auto on_screen = [&] {
    return desktop->position(main) == std::make_pair(0, 0) && desktop->size(main) == std::make_pair(1920, 1080);
  };
  const Case cases[] = {
      {"normal", [] {}, {}, R"("maximized":false,"fullscreen":false,"always_on_top":false)"},
      {"full screen", [&] { desktop->request_fullscreen(main, true); }, fullscreen,
       R"("maximized":false,"fullscreen":true,"always_on_top":false)", true},
      {"maximised",
       [&] {
         desktop->request_fullscreen(main, false);
         desktop->request_maximize(main);
       },
       maximised, R"("maximized":true,"fullscreen":false,"always_on_top":false)", true},
  };
  // Exactly these of the states the calibration touches.
  auto states_are = [&](const std::vector<std::string>& wanted) {
    // All four atoms are compared, so an extra ABOVE, or a MAXIMIZED_VERT without its HORZ, fails
    // as well.
    return std::ranges::all_of(
        std::vector<std::string>{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                                 "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE"},
        [&](const std::string& s) { return has_state(main, s) == (std::ranges::find(wanted, s) != wanted.end()); });
  };
  // The probe counts its restores, so waiting for the text of round tells this round's restore
  // from an earlier one; the third case waits for "3".
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++round;
    // Cases run in order on the same window, each starting from the state the previous one
    // restored. That is why the maximised case first leaves full screen.
    c.arrange();
    ASSERT_TRUE(eventually([&] { return states_are(c.states) && (!c.fills_screen || on_screen()); }));
    const auto size = desktop->size(main);
    const auto place = desktop->position(main);
    // The start position must differ from the covered spot, or the final position check could not
    // tell a restore from a cover.
    ASSERT_NE(place, std::make_pair(100, 60));

    // Ctrl+Shift+S calls get_window_state and records its JSON. That JSON is later handed back to
    // restore_window_state, so its width and height must match the measured size.
    desktop->press_keys({"Control_L", "Shift_L", "s"});
    ASSERT_TRUE(eventually([&] { return recorded("state").find(c.remembered) != std::string::npos; }))
        << recorded("state");
    const auto state = quorix::json::parse(recorded("state"));
    EXPECT_EQ(std::make_pair(state["width"].get<int>(), state["height"].get<int>()), size);

    // Once covered, the window has the cover rectangle, and ABOVE is the only watched atom set,
    // whatever state it had before.
    desktop->press_keys({"Control_L", "Shift_L", "c"});
    EXPECT_TRUE(eventually([&] {
      return desktop->size(main) == std::make_pair(1000, 700) && desktop->position(main) == std::make_pair(100, 60) &&
             states_are({"_NET_WM_STATE_ABOVE"});
    }));

    // Ctrl+Shift+R passes the remembered values back, with always_on_top renamed alwaysOnTop.
    // Size, place and states must all return to what they were before the cover.
    desktop->press_keys({"Control_L", "Shift_L", "r"});
    ASSERT_TRUE(eventually([&] { return recorded("restored") == std::to_string(round); }));
    EXPECT_TRUE(eventually([&] {
      return desktop->size(main) == size && desktop->position(main) == place && states_are(c.states);
    })) << desktop->size(main).first
        << "x" << desktop->size(main).second << "+" << desktop->position(main).first << "+"
        << desktop->position(main).second << " " << testing::PrintToString(desktop->wm_state(main));
  }
}

// The page's updater: a signed package is installed in place; a tampered one is refused
// and the installed files stay as they were.
TEST_F(DesktopShell, TheUpdaterInstallsOnlyWhatTheConfiguredKeySigned) {
  auto run = [](const std::string& program, const std::vector<std::string>& args) {
    auto out = quorix::platform::process::run(program, args);
    ASSERT_TRUE(out && out->exit_code == 0) << program;
  };
  const auto keys = root / "keys";
  fs::create_directories(keys);
  // -W makes a key pair without a password, so the later signing needs no input.
  run("minisign", {"-G", "-W", "-p", (keys / "k.pub").string(), "-s", (keys / "k.key").string()});
  write(root / "pkg" / "bin" / "VERSION", "9.0.0");
  const auto package = root / "pkg.tar.gz";
  run("bsdtar", {"-czf", package.string(), "-C", (root / "pkg").string(), "."});
  // Signs the package with a trusted comment naming the version and the platform key used in the
  // manifest.
  run("minisign", {"-S", "-s", (keys / "k.key").string(), "-m", package.string(), "-x", (root / "pkg.sig").string(),
                   "-t", "quorix-launcher 9.0.0 linux-x86_64"});

  quorix::test::HttpServer server;
  // The manifest offers 9.0.0 for linux-x86_64, with the package URL and the signature file's
  // text.
  quorix::json manifest = {
      {"version", "9.0.0"},
      {"notes", "n"},
      {"date", "2026-12-01"},
      {"packages", {{"linux-x86_64", {{"url", server.url("/pkg.tar.gz")}, {"signature", read(root / "pkg.sig")}}}}}};
  server.route("/launcher/latest.json", {200, manifest.dump()});
  // The public key file, base64-encoded on one line, becomes the updater's configured key. The
  // update host is the local server's root.
  auto key = quorix::platform::process::run("base64", {"-w0", (keys / "k.pub").string()});
  ASSERT_TRUE(key && key->exit_code == 0);
  env.set("QUORIX_UPDATER_PUBKEY", key->out);
  env.set("QUORIX_UPDATE_HOST", server.url(""));
  // The installed copy reports 1.1.6, lower than the offered 9.0.0, so the offer applies.
  const auto installed = root / "programs" / "quorix";
  write(installed / "bin" / "VERSION", "1.1.6");
  env.set("QUORIX_INSTALL_ROOT", installed.string());

  // Bytes other than the signed ones first.
  server.route("/pkg.tar.gz", {200, read(package) + "tampered"});
  // The probe checks first, then downloads and installs. With extra bytes after the signed ones,
  // the install is refused with this message, and VERSION stays 1.1.6.
  start_launcher();
  ASSERT_TRUE(eventually([&] { return !recorded("update-done").empty(); }));
  EXPECT_EQ(recorded("update-offer"), "9.0.0");
  EXPECT_EQ(recorded("update-done"), "Signature de la mise à jour invalide");
  EXPECT_EQ(read(installed / "bin" / "VERSION"), "1.1.6");
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // The first launcher is killed and its records removed, so the second run's waits see only its
  // own records.
  fs::remove_all(games_folder());

  // With the signed bytes, the progress callback sees some downloaded amount above zero, the
  // install completes, and VERSION becomes 9.0.0.
  server.route("/pkg.tar.gz", {200, read(package)});
  start_launcher();
  ASSERT_TRUE(eventually([&] { return !recorded("update-done").empty(); }));
  EXPECT_EQ(recorded("update-done"), "installed with progress");
  EXPECT_EQ(read(installed / "bin" / "VERSION"), "9.0.0");
}

TEST_F(DesktopShell, SidecarModeIsSelectedAnywhereOnTheCommandLine) {
  const std::string exe = (quorix::test::binary_dir() / "quorix-launcher").string();
  namespace process = quorix::platform::process;
  // The flag is given both alone and after another argument. Each time, the sidecar prints
  // OXR-RESET on stdout and the loader error on its captured stderr, then exits with 0 once its
  // input is closed.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--openxr-sidecar"}, {"x", "--openxr-sidecar"}}) {
    process::ChildOptions options;
    options.error_stream = process::ErrorStream::capture;
    auto sidecar = process::Child::start(exe, args, options);
    ASSERT_TRUE(sidecar.has_value());
    // No SteamVR copy here: the sidecar reports the missing loader, resets and retries.
    const auto line = sidecar->read_line(std::chrono::seconds(10));
    EXPECT_EQ(line.text, "OXR-RESET");
    const auto err = sidecar->read(std::chrono::seconds(1)).err;
    EXPECT_TRUE(err.starts_with("[openxr-sidecar] openxr_loader introuvable: ")) << err;
    sidecar->close_input();
    EXPECT_EQ(sidecar->wait(std::chrono::seconds(5)), 0) << "the sidecar ends with its input";
  }
}

}  // namespace

namespace {

TEST_F(DesktopShell, AStandardUserHandsOverToTheScheduledTaskWhenItExists) {
  // With QUORIX_SIM_ELEVATED at 0 and a task list that holds QuorixLauncher, the launcher runs
  // that task, logs it, and exits with 0 without opening its window.
  env.set("QUORIX_SIM_SCHTASKS_LOG", (root / "schtasks.log").string());
  const std::string exe = (quorix::test::binary_dir() / "quorix-launcher").string();

  env.set("QUORIX_SIM_ELEVATED", "0");
  env.set("QUORIX_SIM_SCHTASKS_TASKS", "Other;QuorixLauncher");
  // Run with a 20 s limit, so a launcher that opened its window instead of handing over would time
  // out rather than block the test.
  auto handed_over = quorix::platform::process::run(exe, {}, {.timeout = 20s});
  ASSERT_TRUE(handed_over.has_value());
  EXPECT_EQ(handed_over->exit_code, 0);
  EXPECT_EQ(read(root / "schtasks.log"), "run QuorixLauncher\n");
  EXPECT_FALSE(desktop->find_window("Quorix").has_value());

  // Without the task the launcher goes on, non-elevated.
  env.set("QUORIX_SIM_SCHTASKS_TASKS", "Other");
  // Without the task, the launcher starts normally, and the log still holds only the first line.
  start_launcher();
  main_window();
  EXPECT_EQ(read(root / "schtasks.log"), "run QuorixLauncher\n");
}

TEST_F(DesktopShell, AnElevatedStartDoesNotAskTheScheduledTask) {
  // An elevated start never consults the task list, so the log file is never created.
  env.set("QUORIX_SIM_ELEVATED", "1");
  env.set("QUORIX_SIM_SCHTASKS_TASKS", "QuorixLauncher");
  env.set("QUORIX_SIM_SCHTASKS_LOG", (root / "schtasks.log").string());
  start_launcher();
  main_window();
  EXPECT_FALSE(fs::exists(root / "schtasks.log"));
}

}  // namespace
