/*
 * Checks that download_and_extract_zip installs an archive only when it matches the announced
 * SHA-256. SetUp builds a one-file ZIP, serves it from a local HTTP server and takes its digest
 * with sha256sum. Each test then invokes the command through args() and inspects the extract
 * folder, the games folder, the private temp folder and the install events. TMPDIR points into the
 * sandbox so that leftovers in the temporary download folder can be checked.
 */
#include <gtest/gtest.h>

#include "event_log.hpp"
#include "http_server.hpp"
#include "invoke.hpp"
#include "platform/process.hpp"
#include "test_env.hpp"
#include "zips.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;
using quorix::test::invoke_ok;
using Statuses = std::vector<std::string>;

class DownloadChecks : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    env.set("TMPDIR", (root / "tmp").string());
    fs::create_directories(root / "tmp");
    archive = quorix::test::make_zip(root, {{"game.txt", "the game"}});
    const auto zip = root / "game.zip";
    write(zip, archive);
    auto sum = quorix::platform::process::run("sha256sum", {zip.string()});
    EXPECT_TRUE(sum && sum->exit_code == 0);
    // sha256sum prints the hex digest before the file name, so the first 64 characters are the
    // lowercase digest of the ZIP.
    digest = sum->out.substr(0, 64);
    server.route("/game.zip", {200, archive});
  }

  // Each id gets its own filename and extract folder, so cases in one test never share files. The
  // sha256 value is passed as JSON, so nullptr sends an explicit null field.
  json args(const std::string& id, const json& sha256) {
    return {{"id", id},
            {"url", server.url("/game.zip")},
            {"filename", id + ".zip"},
            {"extractPath", (root / "out" / id).string()},
            {"postInstallCmd", nullptr},
            {"postInstallArgs", json::array()},
            {"gameVersion", "1.0.0"},
            {"sha256", sha256}};
  }

  // Turns the digest to uppercase to show that the comparison ignores letter case. The cast to
  // unsigned char keeps std::toupper defined for bytes above 127.
  static std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  std::string archive, digest;
  quorix::test::HttpServer server;
  quorix::test::EventLog events;
};

TEST_F(DownloadChecks, TheArchiveIsUnpackedOnlyWhenItsSha256IsTheOneAnnounced) {
  const std::string wrong(64, '0');
  struct Case {
    const char* id;
    json sha256;
    bool installed;
  };
  // With a null digest nothing is checked and the archive installs. The right digest passes in
  // lower or upper case, and 64 zeros fail.
  const Case cases[] = {
      {"absent", nullptr, true},
      {"lower", digest, true},
      {"upper", upper(digest), true},
      {"wrong", wrong, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto r = invoke("download_and_extract_zip", args(c.id, c.sha256));
    EXPECT_EQ(r.has_value(), c.installed);
    EXPECT_EQ(fs::exists(root / "out" / c.id / "game.txt"), c.installed);
    // game.json appears in the games folder only when the whole install succeeds.
    EXPECT_EQ(fs::exists(games_folder() / c.id / "game.json"), c.installed);
  }
  // A fresh id keeps this error message, which names again.zip, and its file checks apart from the
  // earlier wrong case.
  const auto r = invoke("download_and_extract_zip", args("again", wrong));
  ASSERT_FALSE(r.has_value());
  const std::string expected = "Somme de contrôle incorrecte pour again.zip : SHA-256 attendu " + wrong + ", obtenu " +
                               digest + " ; rien n'a été installé";
  EXPECT_EQ(r.error(), expected);
  EXPECT_FALSE(fs::exists(root / "out" / "again"));
  EXPECT_FALSE(fs::exists(root / "tmp" / "quorix_install" / "again.zip")) << "a wrong archive is not kept";
  // The last install status repeats the returned error, prefixed with "error: ".
  EXPECT_EQ(events.install_statuses().back(), "error: " + expected);
}

TEST_F(DownloadChecks, AMalformedSha256IsRefusedBeforeTheDownload) {
  // Covers too short (3), a non-hex letter at the end of 63 digits, too long (65) and empty.
  const std::string bads[] = {"abc", std::string(63, 'a') + "g", std::string(65, 'a'), ""};
  for (const auto& bad : bads) {
    auto r = invoke("download_and_extract_zip", args("bad", bad));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "SHA-256 invalide (64 chiffres hexadécimaux attendus) : " + bad);
  }
  // No progress event at all shows the digest is validated before any request is made.
  EXPECT_TRUE(events.named("download_progress").empty());
  EXPECT_FALSE(fs::exists(root / "out" / "bad"));
}

TEST_F(DownloadChecks, ADownloadThatCannotFitIsRefusedBeforeItsBodyNamingTheSpaceNeeded) {
  // 2^50 bytes, far beyond any sandbox disk. The route announces this Content-Length while its
  // real body is the small archive.
  const std::uint64_t announced = std::uint64_t{1} << 50;
  server.route("/huge.zip", {200, archive, false, "Content-Length: " + std::to_string(announced) + "\r\n"});
  json a = args("huge", nullptr);
  a["url"] = server.url("/huge.zip");
  auto r = invoke("download_and_extract_zip", a);
  ASSERT_FALSE(r.has_value());
  // The message asks for twice the announced length, 2^51 here. The available figure depends on
  // the machine, so only the start and the end of the message are compared.
  const std::string needed =
      "Espace disque insuffisant pour télécharger : " + std::to_string(2 * announced) + " octets nécessaires, ";
  EXPECT_EQ(r.error().substr(0, needed.size()), needed);
  EXPECT_TRUE(r.error().ends_with(" disponibles"));
  // Only "downloading" comes before the error, and the temporary folder stays empty.
  EXPECT_EQ(events.install_statuses(), (Statuses{"downloading", "error: " + r.error()}));
  EXPECT_TRUE(events.named("download_progress").empty()) << "no byte of the body was taken";
  EXPECT_TRUE(fs::is_empty(root / "tmp" / "quorix_install"));
}

}  // namespace
