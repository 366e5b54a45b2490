// Downloads on Windows through WinHTTP, end to end against the local test server: the
// download commands fetch, resume, cancel and run what they fetched.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/command_table.hpp"
#include "event_log.hpp"
#include "http_server.hpp"
#include "invoke.hpp"
#include "temp_sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;
using quorix::test::invoke_ok;
using Statuses = std::vector<std::string>;

// Fixture for the download commands. The downloaded installer is the print_args.exe helper, and
// QUORIX_ARGS_FILE points it at installer-args.txt, where the tests read the arguments it was
// given.
class WindowsDownloads : public quorix::test::TempSandbox {
 protected:
  void SetUp() override {
    TempSandbox::SetUp();
    env.set("QUORIX_DOWNLOAD_RETRY_MS", "20");
    env.set("QUORIX_ARGS_FILE", (root / "installer-args.txt").string());
    // These bytes are both what the server sends and what each test compares the downloaded file
    // against, byte for byte.
    installer = read(quorix::test::binary_dir() / "tests" / "windows" / "print_args.exe");
  }

  // The file name id + ".exe" puts the download at temp_folder()/<id>.exe. The second install
  // argument holds a space and an accented letter, and the tests expect it to reach the installer
  // unchanged.
  json install_args(const std::string& id, const std::string& path) {
    return {
        {"id", id}, {"url", server.url(path)}, {"filename", id + ".exe"}, {"installArgs", {"/S", "/D=C:\\Jeux été"}}};
  }

  std::string installer;
  quorix::test::HttpServer server;
  quorix::test::EventLog events;
};

TEST_F(WindowsDownloads, TheDownloadCommandsAreOffered) {
  // Each name is searched for in the registered command names, and a missing one is reported by
  // name.
  const auto names = quorix::app::command_table().names();
  for (const char* name : {"download_and_install", "download_zip_and_install_msi", "download_and_extract_zip",
                           "get_install_queue", "cancel_queued_install", "move_install_to_front"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST_F(WindowsDownloads, TheDownloadedInstallerRunsWithItsArgumentsAndItsExitCodeDecides) {
  server.route("/setup.exe", {200, installer});
  struct Case {
    const char* exit_code;
    std::optional<std::string> error;
    Statuses statuses;
  };
  // Exit code 0 gives success and a final "done" status. Exit code 3 makes the command fail with a
  // text naming the code, and that same text ends the statuses after "error: ".
  const Case cases[] = {
      {"0", std::nullopt, {"downloading", "installing", "done"}},
      {"3", "Code de sortie : 3", {"downloading", "installing", "error: Code de sortie : 3"}},
  };
  for (const auto& c : cases) {
    // A log made per case, so each case's statuses are compared on their own.
    quorix::test::EventLog log;
    env.set("QUORIX_EXIT_CODE", c.exit_code);
    // Removed first so that the read below can only succeed if this case's run wrote the file.
    fs::remove(root / "installer-args.txt");
    auto r = invoke("download_and_install", install_args("tool", "/setup.exe"));
    if (c.error) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), *c.error);
    } else {
      EXPECT_TRUE(r.has_value()) << r.error();
    }
    EXPECT_EQ(log.install_statuses(), c.statuses);
    // One argument per line, each as it was passed.
    EXPECT_EQ(read(root / "installer-args.txt"), "/S\n/D=C:\\Jeux été\n");
    EXPECT_EQ(read(temp_folder() / "tool.exe"), installer);
    const auto progress = log.named("download_progress");
    ASSERT_FALSE(progress.empty());
    // The last progress event reports the whole file, both as downloaded and as total.
    EXPECT_EQ(progress.back()["downloaded"], installer.size());
    EXPECT_EQ(progress.back()["total"], installer.size());
  }
}

// The connection drops at half the file; the install goes on from there when the server
// allows ranges, and from the start when it does not.
TEST_F(WindowsDownloads, ADroppedConnectionIsResumedWhereItStopped) {
  struct Case {
    const char* name;
    bool ranges;
  };
  for (const Case c : {Case{"ranged", true}, Case{"whole", false}}) {
    SCOPED_TRACE(c.name);
    const std::size_t half = installer.size() / 2;
    quorix::test::Route route{200, installer};
    route.etag = "\"v1\"";
    route.ranges = c.ranges;
    route.cut_at = half;
    const std::string path = std::string("/") + c.name + ".exe";
    server.route(path, route);
    env.set("QUORIX_EXIT_CODE", "0");

    auto r = invoke("download_and_install", install_args(c.name, path));
    ASSERT_TRUE(r.has_value()) << r.error();
    // With a 100-byte installer, half is 50: the first request sends 0-49 before the cut. The
    // second sends 50-99 when ranges are allowed and 0-99 when they are not.
    const std::vector<std::string> expected = {
        "0-" + std::to_string(half - 1),
        std::to_string(c.ranges ? half : 0) + "-" + std::to_string(installer.size() - 1)};
    EXPECT_EQ(server.sent(path), expected);
    EXPECT_EQ(read(temp_folder() / (std::string(c.name) + ".exe")), installer);
  }
}

TEST_F(WindowsDownloads, ACancelOrAQuietServerEndsTheDownloadWithNothingRun) {
  server.route("/slow.exe", {200, "", true, "", 4 << 20, 100'000});
  // A one-minute stall limit, so in this block only the cancel can end the transfer.
  env.set("QUORIX_HTTP_STALL_TIMEOUT_MS", "60000");
  {
    quorix::test::EventLog log;
    quorix::bridge::Result result;
    std::thread install([&] { result = invoke("download_and_install", install_args("slow", "/slow.exe")); });
    bool started = false;
    // Polls for up to 400 × 25 ms = 10 s until a first progress event shows, so the cancel lands
    // during the transfer and not before it starts.
    for (int i = 0; i < 400 && !started; ++i) {
      started = !log.named("download_progress").empty();
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Measured from the cancel request, so the 3-second bound covers only how fast the download
    // reacts to it.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(invoke_ok("cancel_install", {{"id", "slow"}}).is_null());
    install.join();
    // Checked only after join, because a failed ASSERT before it would destroy a joinable
    // std::thread, which calls std::terminate.
    ASSERT_TRUE(started);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "cancelled");
    EXPECT_EQ(log.install_statuses(), (Statuses{"downloading", "cancelled: Installation annulée"}));
  }
  {
    // With a 1 s limit and a server that stays quiet, the download gives up with a message naming
    // the limit and the address, within 5 s.
    env.set("QUORIX_HTTP_STALL_TIMEOUT_MS", "1000");
    quorix::test::EventLog log;
    const auto started = std::chrono::steady_clock::now();
    auto r = invoke("download_and_install", install_args("stuck", "/slow.exe"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Aucune donnée reçue pendant 1 s : transfert abandonné pour " + server.url("/slow.exe"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
  // Neither run may start the installer, so the arguments file must be absent. The error_code lets
  // a missing temp folder end the walk without throwing.
  EXPECT_FALSE(fs::exists(root / "installer-args.txt")) << "no installer ran";
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(temp_folder(), ec))
    EXPECT_NE(entry.path().extension(), ".exe") << entry.path() << " was left under an installer's name";
}

TEST_F(WindowsDownloads, RedirectsAreFollowedOnlyToHttpAddresses) {
  server.route("/setup.exe", {200, installer});
  // A redirect to a relative http path is followed. One to a file: address is refused with its own
  // message, and nothing is saved under that id.
  server.route("/moved", {302, "", true, "Location: /setup.exe\r\n"});
  server.route("/to-file", {302, "", true, "Location: file:///C:/windows/win.ini\r\n"});
  env.set("QUORIX_EXIT_CODE", "0");
  ASSERT_TRUE(invoke("download_and_install", install_args("moved", "/moved")).has_value());
  EXPECT_EQ(read(temp_folder() / "moved.exe"), installer);

  auto refused = invoke("download_and_install", install_args("elsewhere", "/to-file"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Adresse non prise en charge (http ou https seulement) : file:///C:/windows/win.ini");
  EXPECT_FALSE(fs::exists(temp_folder() / "elsewhere.exe"));
}

}  // namespace
