/*
 * Drives the install commands download_and_install, download_zip_and_install_msi,
 * download_and_extract_zip and cancel_install through invoke, and checks their events, files and
 * errors. The Pipeline fixture points TMPDIR into the sandbox, so downloads land under
 * temp_folder(), and routes msiexec to a simulator that logs its arguments. Archives come from
 * make_zip or from python_zip, which can set any mode, extra field or size. Each test serves its
 * payload from an HttpServer and reads the statuses an EventLog gathered; tests that cancel run
 * the install on a second thread and wait for its first download_progress before cancelling.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "core/files.hpp"
#include "event_log.hpp"
#include "http_server.hpp"
#include "invoke.hpp"
#include "platform/process.hpp"
#include "software/cancellation.hpp"
#include "software/install.hpp"
#include "test_env.hpp"
#include "zips.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;
using quorix::test::invoke_ok;
using Statuses = std::vector<std::string>;

class Pipeline : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // TMPDIR is set before any command runs; temp_folder() is the quorix_install folder the
    // commands are expected to create under it.
    env.set("TMPDIR", (root / "tmp").string());
    fs::create_directories(root / "tmp");
    env.set("QUORIX_SIM_MSIEXEC_LOG", (root / "msiexec.log").string());
    // No msiexec exit code is forced unless a test sets one, as the zipped MSI test does with
    // 1603.
    env.unset("QUORIX_SIM_MSIEXEC_EXIT");
  }

  fs::path temp_folder() const { return root / "tmp" / "quorix_install"; }

  // A ZIP made by the archive tool from the given files (path -> content, mode 755 for *.sh).
  std::string make_zip(const std::map<std::string, std::string>& files) { return quorix::test::make_zip(root, files); }

  // A ZIP written by Python's zipfile, which sets any mode and extra field: the body calls
  // add(name, mode, data='', extra=b'') with mode as st_mode (0o100644, 0o120777 for a link).
  std::string python_zip(const std::string& body) {
    // The script is rewritten on each call; zips_ gives every archive its own file name.
    const auto script = root / "mkzip.py";
    write(script,
          "import struct, sys, zipfile\n"
          "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
          "def add(name, mode, data='', extra=b''):\n"
          "    i = zipfile.ZipInfo(name)\n"
          "    i.create_system = 3\n"
          "    i.external_attr = mode << 16\n"
          "    i.extra = extra\n"
          "    z.writestr(i, data)\n" +
              body + "\nz.close()\n");
    const auto zip = root / ("python-" + std::to_string(zips_++) + ".zip");
    auto out = quorix::platform::process::run("python3", {script.string(), zip.string()});
    // On failure the message is the run's stderr, or the error of starting python3.
    EXPECT_TRUE(out && out->exit_code == 0) << (out ? out->err : out.error());
    return read(zip);
  }

  // Arguments for download_and_extract_zip: the file is saved as <id>.zip and no post-install
  // command runs; tests add or change fields afterwards.
  json extract_args(const std::string& id, const std::string& url, const fs::path& folder) {
    return {{"id", id},
            {"url", url},
            {"filename", id + ".zip"},
            {"extractPath", folder.string()},
            {"postInstallCmd", nullptr},
            {"postInstallArgs", json::array()}};
  }

  quorix::test::HttpServer server;
  quorix::test::EventLog events;
  int zips_ = 0;
};

TEST_F(Pipeline, ExtractsAGameRunsItsSetUpAndRecordsIt) {
  server.route("/g.zip",
               {200, make_zip({{"bin/game.sh", "#!/bin/sh\n"},
                               {"setup.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\npwd >> args.txt\n"}})});
  // %QX_GAMES% in extractPath is expanded from the environment, so the game lands in
  // games_folder()/neon.
  env.set("QX_GAMES", games_folder().string());
  auto args = extract_args("neon", server.url("/g.zip"), "");
  args["extractPath"] = "%QX_GAMES%/neon";
  args["postInstallCmd"] = "setup.sh";
  // Only an argument that is exactly %INSTALL_PATH% is replaced; --dir=%INSTALL_PATH% arrives
  // untouched, as args.txt shows, and the script's pwd line shows setup.sh runs inside the install
  // folder.
  args["postInstallArgs"] = {"/S", "%INSTALL_PATH%", "--dir=%INSTALL_PATH%"};
  args["gameName"] = "Neon Rally";
  args["gameVersion"] = "1.1.0";
  args["gameLaunchExe"] = "bin/game.sh";
  // An unknown field such as extra is ignored rather than refused.
  args["extra"] = 1;

  EXPECT_TRUE(invoke_ok("download_and_extract_zip", args).is_null());
  const auto folder = games_folder() / "neon";
  EXPECT_EQ(events.install_statuses(), (Statuses{"downloading", "installing: Extraction en cours…", "done"}));
  EXPECT_TRUE(fs::exists(folder / "bin" / "game.sh"));
  EXPECT_EQ(read(folder / "args.txt"), "/S\n" + folder.string() + "\n--dir=%INSTALL_PATH%\n" + folder.string() + "\n");
  // game.json takes id, name, version and launch exe from the arguments, with cover_url empty when
  // none is given.
  EXPECT_EQ(read(folder / "game.json"),
            R"({"game_id":"neon","name":"Neon Rally","version":"1.1.0","launch_exe":"bin/game.sh","cover_url":""})");
  EXPECT_FALSE(fs::exists(temp_folder() / "neon.zip"));

  auto progress = events.named("download_progress");
  ASSERT_FALSE(progress.empty());
  // The last progress event has no message field, and shows 100 percent with downloaded equal to
  // total.
  EXPECT_EQ(progress.back().dump().find("message"), std::string::npos);
  EXPECT_EQ(progress.back()["percent"], 100);
  EXPECT_EQ(progress.back()["downloaded"], progress.back()["total"]);
}

TEST_F(Pipeline, WithoutContentLengthProgressHasNoTotalAndTheDownloadCompletes) {
  std::string noise(3 << 20, '\0');
  std::uint32_t x = 2463534242u;
  // A xorshift generator fills 3 MiB with bytes that deflate cannot shrink much, so the download
  // is long enough to send several progress events.
  for (auto& c : noise) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::string zip = make_zip({{"big.bin", noise}});
  // The route field false serves the body without Content-Length, so total and percent stay 0
  // while downloaded grows with each event and ends at the archive's size.
  server.route("/nolen.zip", {200, zip, false});
  auto args = extract_args("nolen", server.url("/nolen.zip"), root / "out");
  args["gameName"] = "Named but unversioned";
  EXPECT_TRUE(invoke_ok("download_and_extract_zip", args).is_null());

  auto progress = events.named("download_progress");
  ASSERT_GT(progress.size(), 1u);
  std::uint64_t last = 0;
  for (const auto& p : progress) {
    EXPECT_EQ(p["total"], 0);
    EXPECT_EQ(p["percent"], 0);
    EXPECT_GT(p["downloaded"].get<std::uint64_t>(), last);
    last = p["downloaded"];
  }
  EXPECT_EQ(last, zip.size());
  EXPECT_EQ(read(root / "out" / "big.bin").size(), 3u << 20);
  EXPECT_FALSE(fs::exists(root / "out" / "game.json"));  // a name alone records nothing
}

TEST_F(Pipeline, DownloadFailuresEndWithAnErrorEvent) {
  server.route("/empty", {200, ""});
  server.route("/teapot", {418, "short and stout"});
  // Port 1 on the loopback address has no listener, so that download fails on connecting and its
  // message names the host.
  const std::string closed = "http://127.0.0.1:1/x.zip";
  struct Case {
    std::string url;
    std::string error;
  };
  // /missing.zip has no route, so the server answers 404.
  const Case cases[] = {
      {server.url("/empty"), "Fichier téléchargé vide"},
      {server.url("/missing.zip"), "Erreur HTTP 404 Not Found pour " + server.url("/missing.zip")},
      {server.url("/teapot"), "Erreur HTTP 418 I'm a teapot pour " + server.url("/teapot")},
  };
  for (const auto& c : cases) {
    // A fresh EventLog per case holds only that case's statuses: downloading, then the error with
    // the same text as the command's result.
    quorix::test::EventLog log;
    auto r = invoke("download_and_install",
                    {{"id", "sw"}, {"url", c.url}, {"filename", "setup.exe"}, {"installArgs", json::array()}});
    ASSERT_FALSE(r.has_value()) << c.url;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(log.install_statuses(), (Statuses{"downloading", "error: " + c.error}));
  }
  quorix::test::EventLog log;
  auto refused = invoke("download_and_extract_zip", extract_args("g", closed, root / "out"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("127.0.0.1"), std::string::npos) << refused.error();
  EXPECT_EQ(log.install_statuses(), (Statuses{"downloading", "error: " + refused.error()}));
}

TEST_F(Pipeline, AnHtmlPageInsteadOfAnArchiveIsNamedWithItsFirstCharacters) {
  // Latin-1 bytes: each "é" (0xE9) becomes two bytes of UTF-8, and byte 120 falls inside the 54th.
  std::string page = "  \n<html><body>x" + std::string(54, '\xE9') + "</body></html>";
  // After the leading white space, 13 bytes of "<html><body>x" plus 53 two-byte é make 119; the
  // 54th would need bytes 120 and 121, so the 120-byte preview stops before it.
  server.route("/login", {200, page});

  auto r = invoke("download_and_extract_zip", extract_args("g", server.url("/login"), root / "out"));
  ASSERT_FALSE(r.has_value());
  std::string expected_preview = "<html><body>x";
  for (int i = 0; i < 53; ++i) expected_preview += "\xC3\xA9";
  EXPECT_EQ(r.error(), "Le fichier téléchargé n'est pas un ZIP valide. Début du fichier : " + expected_preview);
  EXPECT_EQ(events.install_statuses().back(), "error: " + r.error());
  EXPECT_TRUE(fs::exists(temp_folder() / "g.zip"));  // kept: only a successful extraction removes it

  auto msi = invoke("download_zip_and_install_msi", {{"id", "msi"},
                                                     {"url", server.url("/login")},
                                                     {"filename", "pkg.zip"},
                                                     {"msiPath", "x.msi"},
                                                     {"installArgs", json::array()}});
  ASSERT_FALSE(msi.has_value());
  // The MSI pipeline reports a shorter text, without accents and without a preview.
  EXPECT_EQ(msi.error(), "Le fichier telecharge n'est pas un ZIP valide");
}

TEST_F(Pipeline, NotAZipPreviewCutsOnACharacterBoundary) {
  struct Case {
    std::string bytes;
    std::string preview;
  };
  // The preview trims white space at both ends, converts Latin-1 to UTF-8 and keeps at most 120
  // bytes, never half a character: 119 a's leave no room for é, 118 a's fit it exactly, 300 z's
  // are cut to 120.
  const Case cases[] = {
      {"\t\n hello \r\n", "hello"},
      {"\xA0\x85 nbsp\xA0", "nbsp"},  // Latin-1 no-break space and next-line are white space too
      {std::string(119, 'a') + "\xE9", std::string(119, 'a')},
      {std::string(118, 'a') + "\xE9", std::string(118, 'a') + "\xC3\xA9"},
      {std::string(300, 'z'), std::string(120, 'z')},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(quorix::software::not_a_zip_preview(c.bytes), c.preview);
}

TEST_F(Pipeline, InstallersRunWithTheirArgumentsAndExitCodesDecide) {
  // The served installer writes each argument on its own line to $QX_MARK and exits with $QX_EXIT,
  // so one script tests both arguments and exit codes.
  server.route("/setup.exe", {200, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$QX_MARK\"\nexit \"$QX_EXIT\"\n"});
  env.set("QX_MARK", (root / "installer-ran.txt").string());

  env.set("QX_EXIT", "0");
  json args = {{"id", "tool"},
               {"url", server.url("/setup.exe")},
               {"filename", "setup.exe"},
               {"installArgs", {"/S", "/D=C:\\x y"}}};
  EXPECT_TRUE(invoke_ok("download_and_install", args).is_null());
  // An argument with a space and a backslash reaches the installer as one argument, unchanged.
  EXPECT_EQ(read(root / "installer-ran.txt"), "/S\n/D=C:\\x y\n");
  EXPECT_EQ(events.install_statuses(), (Statuses{"downloading", "installing", "done"}));
  EXPECT_TRUE(fs::exists(temp_folder() / "setup.exe"));  // the installer stays behind

  env.set("QX_EXIT", "1");
  auto failed = invoke("download_and_install", args);
  ASSERT_FALSE(failed.has_value());
  // A non-zero exit becomes the command's error, with the code in its text.
  EXPECT_EQ(failed.error(), "Code de sortie : 1");

  // An MSI, whatever the case of its name, goes through msiexec /i.
  server.route("/Setup.MSI", {200, "msi bytes"});
  // The simulator log lists the downloaded file's path right after /i, then the given arguments.
  EXPECT_TRUE(
      invoke_ok("download_and_install",
                {{"id", "m"}, {"url", server.url("/Setup.MSI")}, {"filename", "Setup.MSI"}, {"installArgs", {"/qn"}}})
          .is_null());
  EXPECT_EQ(read(root / "msiexec.log"), "/i\n" + (temp_folder() / "Setup.MSI").string() + "\n/qn\n--\n");
}

TEST_F(Pipeline, ZippedMsiIsInstalledThenCleanedUp) {
  const std::string zip = make_zip({{"pkg/Driver.msi", "msi"}, {"readme.txt", "x"}});
  server.route("/drv.zip", {200, zip});
  json args = {{"id", "drv"},
               {"url", server.url("/drv.zip")},
               {"filename", "drv.zip"},
               {"msiPath", "pkg/Driver.msi"},
               {"installArgs", {"/qn", "/norestart"}}};
  // The zipped-MSI pipeline works in a folder named after the id, unpacking into zip_msi under it.
  const auto work = temp_folder() / "drv";

  EXPECT_TRUE(invoke_ok("download_zip_and_install_msi", args).is_null());
  EXPECT_EQ(events.install_statuses(), (Statuses{"downloading", "installing: Extraction en cours...",
                                                 "installing: Installation en cours...", "done"}));
  EXPECT_EQ(read(root / "msiexec.log"),
            "/i\n" + (work / "zip_msi" / "pkg" / "Driver.msi").string() + "\n/qn\n/norestart\n--\n");
  // After msiexec succeeds the archive and the unpacked files are removed, but the work folder
  // itself stays.
  EXPECT_FALSE(fs::exists(work / "drv.zip"));
  EXPECT_FALSE(fs::exists(work / "zip_msi"));
  EXPECT_TRUE(fs::exists(work));

  // 1603 − 6 × 256 = 67: only the low byte of an exit status survives on Linux.
  env.set("QUORIX_SIM_MSIEXEC_EXIT", "1603");  // wraps to 67 on Linux, still a failure
  auto failed = invoke("download_zip_and_install_msi", args);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "Code de sortie MSI : 67");
  // A failed msiexec run still removes zip_msi.
  EXPECT_FALSE(fs::exists(work / "zip_msi"));

  args["msiPath"] = "pkg/Other.msi";
  auto missing = invoke("download_zip_and_install_msi", args);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "MSI introuvable dans le ZIP : pkg/Other.msi");
  EXPECT_TRUE(fs::exists(work / "zip_msi" / "pkg" / "Driver.msi"));  // only a run of msiexec cleans up
}

TEST_F(Pipeline, MsiRunnerStopsAProgramAtItsLimit) {
  // sleep 30 is stopped at the one-second limit; a program that ends in time gives its exit code,
  // and one that cannot start gives the system's text for ENOENT.
  auto r = quorix::software::run_with_limit("sleep", {"30"}, std::chrono::seconds(1));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "timeout apres 1s");
  EXPECT_EQ(quorix::software::run_with_limit("sh", {"-c", "exit 3"}, std::chrono::seconds(5)), 3);
  auto missing = quorix::software::run_with_limit("no-such-program-qx", {}, std::chrono::seconds(5));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), quorix::files::system_error_text(ENOENT));
}

TEST_F(Pipeline, NamesThatWouldLeaveTheTemporaryFolderAreRefused) {
  server.route("/x", {200, "x"});
  // A file name that climbs out of the temporary folder is refused before anything is written.
  auto r = invoke(
      "download_and_install",
      {{"id", "evil"}, {"url", server.url("/x")}, {"filename", "../../evil.sh"}, {"installArgs", json::array()}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Nom de fichier invalide : ../../evil.sh");
  // The id names the MSI pipeline's work folder, so an id with .. is refused the same way.
  auto msi = invoke("download_zip_and_install_msi", {{"id", "../up"},
                                                     {"url", server.url("/x")},
                                                     {"filename", "a.zip"},
                                                     {"msiPath", "a.msi"},
                                                     {"installArgs", json::array()}});
  ASSERT_FALSE(msi.has_value());
  EXPECT_EQ(msi.error(), "Nom de fichier invalide : ../up");
  EXPECT_FALSE(fs::exists(root / "evil.sh"));
  EXPECT_FALSE(fs::exists(root / "tmp" / "up"));
}

TEST_F(Pipeline, CancellingAnUnregisteredInstallIsAnError) {
  auto r = invoke("cancel_install", {{"id", "neon"}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Aucune installation en cours pour neon");
  // CancelRegistration registers steamvr as running; cancel_install then sets its flag and
  // succeeds.
  quorix::software::CancelRegistration running("steamvr");
  EXPECT_TRUE(invoke_ok("cancel_install", {{"id", "steamvr"}}).is_null());
  EXPECT_TRUE(running.flag()->load());
}

TEST_F(Pipeline, AServerThatStopsSendingEndsTheInstallWithinTheStallTimeOut) {
  // A 1000 ms stall time-out set through the environment reaches the download, whose route stops
  // after 200'000 bytes of 4 MiB.
  env.set("QUORIX_HTTP_STALL_TIMEOUT_MS", "1000");
  server.route("/stuck.zip", {200, "", true, "", 4 << 20, 200'000});
  const auto started = std::chrono::steady_clock::now();
  auto r = invoke("download_and_extract_zip", extract_args("stuck", server.url("/stuck.zip"), root / "out"));
  const auto took = std::chrono::steady_clock::now() - started;

  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Aucune donnée reçue pendant 1 s : transfert abandonné pour " + server.url("/stuck.zip"));
  // 4 s leaves room above the 1 s stall for a loaded machine.
  EXPECT_LT(took, std::chrono::seconds(4));
  EXPECT_FALSE(events.named("download_progress").empty()) << "part of the body had arrived";
  EXPECT_EQ(events.install_statuses(), (Statuses{"downloading"}));  // an interrupted body is the command's error alone
  EXPECT_TRUE(fs::is_empty(temp_folder())) << "neither stuck.zip nor a partial file may stay";
  EXPECT_FALSE(fs::exists(root / "out"));
}

// Each pipeline, with its arguments for an install under the id "slow".
struct PipelineCall {
  const char* command;
  std::function<json(const std::string& url, const fs::path& root)> args;
};

// All three use the id slow, so cancel_install and the duplicate check reach whichever is running;
// the name Setup.msi sends the first through msiexec.
const PipelineCall pipelines[] = {
    {"download_and_install",
     [](const std::string& url, const fs::path&) {
       return json{{"id", "slow"}, {"url", url}, {"filename", "Setup.msi"}, {"installArgs", json::array()}};
     }},
    {"download_zip_and_install_msi",
     [](const std::string& url, const fs::path&) {
       return json{{"id", "slow"},
                   {"url", url},
                   {"filename", "slow.zip"},
                   {"msiPath", "a.msi"},
                   {"installArgs", json::array()}};
     }},
    {"download_and_extract_zip",
     [](const std::string& url, const fs::path& root) {
       return json{{"id", "slow"},
                   {"url", url},
                   {"filename", "slow.zip"},
                   {"extractPath", (root / "out").string()},
                   {"postInstallCmd", nullptr},
                   {"postInstallArgs", json::array()}};
     }},
};

// A download that has begun and then waits, as a large package on a slow line does.
void serve_slow_download(quorix::test::HttpServer& server) {
  // The route stops after 100'000 bytes of 4 MiB; with the default stall time-out the install
  // keeps waiting until it is cancelled.
  server.route("/slow", {200, "", true, "", 4 << 20, 100'000});
}

// Waits until the running install has sent its first progress.
bool download_started(const quorix::test::EventLog& events) {
  // Polls every 25 ms, 200 times: about 5 s before giving up.
  for (int i = 0; i < 200; ++i) {
    if (!events.named("download_progress").empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

TEST_F(Pipeline, ACancelDuringTheDownloadEndsEachPipelineWithNothingInstalled) {
  serve_slow_download(server);
  for (const auto& p : pipelines) {
    SCOPED_TRACE(p.command);
    quorix::test::EventLog log;
    quorix::bridge::Result result;
    // The install runs on its own thread, since invoke blocks until the command ends; result is
    // read only after join.
    std::thread install([&] { result = invoke(p.command, p.args(server.url("/slow"), root)); });
    ASSERT_TRUE(download_started(log));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(invoke_ok("cancel_install", {{"id", "slow"}}).is_null());
    install.join();
    // The cancelled install must end within 3 s of the request, far sooner than the stall
    // time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "cancelled");
    EXPECT_EQ(log.install_statuses(), (Statuses{"downloading", "cancelled: Installation annulée"}));
    EXPECT_FALSE(fs::exists(root / "msiexec.log")) << "no installer ran";
    EXPECT_FALSE(fs::exists(root / "out"));
    // Once the install has ended its registration is gone, so a second cancel finds nothing.
    EXPECT_EQ(invoke("cancel_install", {{"id", "slow"}}).error(), "Aucune installation en cours pour slow");
  }
  std::error_code ec;
  // The error_code keeps the walk from throwing if the temporary folder was never made; folders
  // may stay, regular files may not.
  for (const auto& entry : fs::recursive_directory_iterator(temp_folder(), ec))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " was left behind";
}

TEST_F(Pipeline, ASecondInstallOfTheSameIdIsRefusedWhileTheFirstDownloads) {
  serve_slow_download(server);
  for (const auto& p : pipelines) {
    SCOPED_TRACE(p.command);
    quorix::test::EventLog log;
    quorix::bridge::Result first;
    std::thread install([&] { first = invoke(p.command, p.args(server.url("/slow"), root)); });
    ASSERT_TRUE(download_started(log));
    // The duplicate is refused at once while the first still holds the id.
    auto second = invoke(p.command, p.args(server.url("/slow"), root));
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), "Installation déjà en cours pour slow");
    // The refusal sends nothing: the first run's card keeps showing its own download.
    EXPECT_EQ(log.install_statuses(), (Statuses{"downloading"}));
    // Cancelling ends the first run, so the next pipeline starts with the id free.
    ASSERT_TRUE(invoke("cancel_install", {{"id", "slow"}}).has_value());
    install.join();
    EXPECT_EQ(first.error(), "cancelled");
  }
}

// Another user prepared the name of the download folder before the launcher, which runs as
// root, came to use it. The download must not write through their links, and the installer
// must run from a file of root's that nobody else can write.
TEST_F(Pipeline, ADownloadFolderPreparedByAnotherUserIsNeverUsed) {
  // lchown to another owner needs root; the nobody account plays the other user.
  ASSERT_EQ(::geteuid(), 0u) << "this test plays another user against root: run it as root, as scripts/test does";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const auto precious = root / "precious.txt";
  const auto theirs = root / "theirs";
  // lchown changes the owner of a link itself, not of the file it points to.
  auto give_away = [&](const fs::path& p) { ASSERT_EQ(::lchown(p.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << p; };
  auto plant_links = [&](const fs::path& folder) {
    for (const char* name : {"game.zip", "setup.sh"}) {
      fs::create_symlink(precious, folder / name);
      give_away(folder / name);
    }
  };
  struct Case {
    std::string name;
    std::function<void()> prepare;
  };
  // Three ways the name can be prepared: owned by nobody and writable by all, a link owned by
  // nobody to nobody's folder, and root's own folder writable by all; in each, game.zip and
  // setup.sh already exist as nobody's links to precious.txt.
  const Case cases[] = {
      {"their folder with links to root's file",
       [&] {
         fs::create_directory(temp_folder());
         fs::permissions(temp_folder(), fs::perms::all);
         plant_links(temp_folder());
         give_away(temp_folder());
       }},
      {"the name a link to their folder",
       [&] {
         fs::create_directory(theirs);
         plant_links(theirs);
         give_away(theirs);
         fs::create_directory_symlink(theirs, temp_folder());
         give_away(temp_folder());
       }},
      {"a folder of root's that anybody may write in",
       [&] {
         fs::create_directory(temp_folder());
         fs::permissions(temp_folder(), fs::perms::all);
         plant_links(temp_folder());
       }},
  };
  server.route("/game.zip", {200, make_zip({{"a.txt", "game"}})});
  server.route("/setup.sh", {200, "#!/bin/sh\nprintf '%s' \"$0\" > \"$QX_MARK\"\n"});
  env.set("QX_MARK", (root / "installer-path.txt").string());

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty tmp and a fresh precious.txt.
    fs::remove_all(root / "tmp");
    fs::remove_all(theirs);
    fs::create_directories(root / "tmp");
    write(precious, "précieux");
    c.prepare();

    auto args = extract_args("game", server.url("/game.zip"), root / "out");
    args["filename"] = "game.zip";
    EXPECT_TRUE(invoke_ok("download_and_extract_zip", args).is_null());
    EXPECT_EQ(read(root / "out" / "a.txt"), "game");
    EXPECT_TRUE(invoke_ok("download_and_install", {{"id", "tool"},
                                                   {"url", server.url("/setup.sh")},
                                                   {"filename", "setup.sh"},
                                                   {"installArgs", json::array()}})
                    .is_null());

    // precious.txt unchanged shows no download wrote through the links.
    EXPECT_EQ(read(precious), "précieux");
    EXPECT_TRUE(fs::is_symlink(temp_folder() / "game.zip")) << "their links are left alone";
    // The installer wrote $0, the path it ran from: its folder must be root's, mode 0700 and not
    // the prepared one, and the file root's and not writable by group or others.
    const fs::path installer = read(root / "installer-path.txt");
    struct stat file {
    }, folder{};
    ASSERT_EQ(::lstat(installer.c_str(), &file), 0) << installer;
    ASSERT_EQ(::lstat(installer.parent_path().c_str(), &folder), 0) << installer;
    EXPECT_NE(fs::canonical(installer.parent_path()), fs::canonical(temp_folder()));
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_uid, 0u);
    EXPECT_EQ(file.st_mode & 022, 0u);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_uid, 0u);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
  }
}

TEST_F(Pipeline, OurDownloadFolderIsPrivate) {
  server.route("/setup.sh", {200, "#!/bin/sh\n"});
  EXPECT_TRUE(
      invoke_ok(
          "download_and_install",
          {{"id", "tool"}, {"url", server.url("/setup.sh")}, {"filename", "setup.sh"}, {"installArgs", json::array()}})
          .is_null());
  struct stat folder {
  }, file{};
  ASSERT_EQ(::lstat(temp_folder().c_str(), &folder), 0);
  ASSERT_EQ(::lstat((temp_folder() / "setup.sh").c_str(), &file), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_uid, ::geteuid());
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  // Both the folder and the saved installer are 0700: only the owner may read, write or run them.
  EXPECT_EQ(file.st_mode & 07777, 0700u);

  // A folder of ours from an earlier version, readable by all, is closed rather than left.
  fs::permissions(temp_folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  EXPECT_TRUE(
      invoke_ok(
          "download_and_install",
          {{"id", "tool"}, {"url", server.url("/setup.sh")}, {"filename", "setup.sh"}, {"installArgs", json::array()}})
          .is_null());
  // An existing folder of ours opened to group and others is reset to owner-only rather than
  // replaced.
  EXPECT_EQ(fs::status(temp_folder()).permissions(), fs::perms::owner_all);
}

TEST_F(Pipeline, UnpackedFilesLoseRaisedRightsAndLinksLeavingTheFolderGo) {
  write(root / "outside.txt", "outside");
  server.route("/bits.zip", {200, python_zip(R"(
add('bin/game', 0o104755, '#!/bin/sh\n')
add('bin/tool', 0o102755, '#!/bin/sh\n')
add('shared/', 0o041777)
add('owned.txt', 0o100644, 'x', struct.pack('<HHBBIBI', 0x7875, 11, 1, 4, 65534, 4, 65534))
add('escape', 0o120777, '../outside.txt')
add('absolute', 0o120777, '/etc/passwd')
add('dangling', 0o120777, '../../nowhere/x')
add('loop', 0o120777, 'loop')
add('via', 0o120777, 'absolute')
add('bin/up', 0o120777, '../../out/../outside.txt')
add('inside', 0o120777, 'bin/game')
add('inside_dir', 0o120777, 'bin')
)")});
  const auto out = root / "out";
  EXPECT_TRUE(invoke_ok("download_and_extract_zip", extract_args("bits", server.url("/bits.zip"), out)).is_null());

  // Whatever modes and owner the archive records, set-user, set-group and sticky bits are dropped
  // and each listed entry belongs to the running user and group.
  for (const char* name : {"bin/game", "bin/tool", "shared", "owned.txt"}) {
    struct stat st {};
    ASSERT_EQ(::lstat((out / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID | S_ISVTX), 0u) << name;
    EXPECT_EQ(st.st_uid, ::geteuid()) << name;
    EXPECT_EQ(st.st_gid, ::getegid()) << name;
  }
  for (const char* name : {"bin/game", "bin/tool"})
    EXPECT_NE(fs::status(out / name).permissions() & fs::perms::owner_exec, fs::perms::none) << name;
  for (const char* name : {"escape", "absolute", "dangling", "loop", "via", "bin/up"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(out / name))) << name;
  // Links that stay inside out, to a file or to a folder, are kept.
  for (const char* name : {"inside", "inside_dir"}) EXPECT_TRUE(fs::is_symlink(out / name)) << name;
  EXPECT_EQ(read(root / "outside.txt"), "outside");
}

TEST_F(Pipeline, AnArchiveThatDoesNotFitHasNoDirectoryOrUnpacksBeyondItLeavesNothing) {
  // One small entry whose central directory claims a pebibyte, in a ZIP64 extra field.
  const std::string huge = python_zip("z.writestr('a.bin', 'hello')\nz.filelist[0].file_size = 1 << 50");
  // Entries of 64 MiB of zeros, deflated, whose local headers say so; only the central
  // directory, which the size check reads, claims 1000 bytes each.
  const auto bomb = [](const char* name) {
    // bytes(64 << 20) is 64 MiB of zeros; resetting file_size after writestr changes only the
    // central directory, so the entry unpacks far beyond what it declares.
    return std::string("z.writestr('") + name +
           "', bytes(64 << 20), compress_type=zipfile.ZIP_DEFLATED)\nz.filelist[-1].file_size = 1000\n";
  };
  // The refusal names the total the central directory declares.
  const auto beyond = [](int declared) {
    return "Archive ZIP refusée : elle se décompresse en plus que les " + std::to_string(declared) +
           " octets déclarés par son répertoire central ; extraction arrêtée";
  };
  const std::string normal = make_zip({{"a.bin", "hello"}});
  std::string far = normal;
  far.replace(far.size() - 6, 4, std::string(4, '\x7f'));  // the directory's offset, past the end
  struct Case {
    std::string name;
    std::string zip;
    std::string error_start;
  };
  // huge reports 1 << 50 = 1125899906842624 bytes needed; cut drops the 22-byte end record that
  // closes a ZIP without archive comment; lying_after_a_true_entry declares 5 + 1000 = 1005 bytes,
  // two_lying 2 × 1000 = 2000.
  const Case cases[] = {
      {"huge", huge, "Espace disque insuffisant pour extraire l'archive : 1125899906842624 octets nécessaires, "},
      {"cut", normal.substr(0, normal.size() - 22), "Archive ZIP illisible : répertoire central absent ou incohérent"},
      {"far", far, "Archive ZIP illisible : répertoire central absent ou incohérent"},
      {"lying", python_zip(bomb("a.bin")), beyond(1000)},
      {"lying_after_a_true_entry", python_zip("z.writestr('readme.txt', 'hello')\n" + bomb("data/a.bin")),
       beyond(1005)},
      {"two_lying", python_zip(bomb("a.bin") + bomb("b.bin")), beyond(2000)},
  };
  for (const auto& c : cases) {
    server.route("/" + c.name + ".zip", {200, c.zip});
    for (const char* command : {"download_and_extract_zip", "download_zip_and_install_msi"}) {
      SCOPED_TRACE(c.name + " through " + command);
      quorix::test::EventLog log;
      json args = extract_args(c.name, server.url("/" + c.name + ".zip"), root / "out" / c.name);
      // msiPath and installArgs are added so the same arguments serve both commands.
      args["msiPath"] = "a.msi";
      args["installArgs"] = json::array();
      auto r = invoke(command, args);
      ASSERT_FALSE(r.has_value());
      EXPECT_TRUE(r.error().starts_with(c.error_start)) << r.error();
      EXPECT_EQ(log.install_statuses().back(), "error: " + r.error());
    }
    EXPECT_FALSE(fs::exists(root / "out" / c.name));  // nothing unpacked, and no folder left to read as a game
    // The MSI pipeline's unpack folder exists afterwards but holds nothing.
    EXPECT_TRUE(fs::is_empty(temp_folder() / c.name / "zip_msi"));
    EXPECT_TRUE(!fs::exists(root / "out") || fs::is_empty(root / "out")) << "no staging folder left";
  }
}

TEST_F(Pipeline, AFailedExtractionTakesAwayTheFolderItCreatedButNeverAnExistingOne) {
  // The archive tool unpacks the executable, then stops on the second entry's checksum.
  const std::string broken = python_zip(
      "z.writestr('bin/start.sh', '#!/bin/sh\\n')\nz.writestr('data.bin', 'x' * 100)\nz.filelist[1].CRC = 0");
  // fresh and kept both fail on data.bin after bin/start.sh is written; page fails before any
  // extraction.
  server.route("/broken.zip", {200, broken});
  server.route("/page", {200, "<!doctype html><html></html>"});
  write(root / "games" / "kept" / "bin" / "start.sh", "#!/bin/sh\n");
  write(root / "games" / "kept" / "game.json", "{}");
  struct Case {
    std::string id;
    std::string url;
    bool folder_before;
  };
  const Case cases[] = {
      {"fresh", "/broken.zip", false},
      {"kept", "/broken.zip", true},
      {"page", "/page", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto folder = root / "games" / c.id;
    auto r = invoke("download_and_extract_zip", extract_args(c.id, server.url(c.url), folder));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(events.install_statuses().back(), "error: " + r.error());
    // The game folder exists afterwards only if it existed before: a folder the failed extraction
    // created is removed, an existing one is kept.
    EXPECT_EQ(fs::exists(folder), c.folder_before);
  }
  EXPECT_TRUE(fs::exists(root / "games" / "kept" / "game.json"));  // an update that fails leaves the game as it was
}

TEST_F(Pipeline, ADownloadThatIsNotAZipIsPreviewedFromItsHeadOnly) {
  // A 128 MiB body that begins with <html>; the preview is those 6 bytes plus 114 bytes of the
  // server's x filler, 120 in all.
  server.route("/page", {200, "<html>", true, "", 128 << 20});
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  auto r = invoke("download_and_extract_zip", extract_args("page", server.url("/page"), root / "out"));
  ::getrusage(RUSAGE_SELF, &after);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            "Le fichier téléchargé n'est pas un ZIP valide. Début du fichier : <html>" + std::string(114, 'x'));
  // ru_maxrss is in kilobytes on Linux, so the peak may grow by less than 32 MiB while 128 MiB are
  // downloaded.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kilobytes more at the peak";
}

}  // namespace
