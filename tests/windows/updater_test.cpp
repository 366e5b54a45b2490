// The self-updater on Windows against the local test server: the manifest offers this
// platform's package, and a package that is tampered with or signed by another key is
// refused after its download, with the installed files as they were and nothing left
// beside them. The package and its signatures are the known answers of tests/fixtures/minisign.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "http_server.hpp"
#include "minisign_fixtures.hpp"
#include "test_env.hpp"
#include "updater/messages.hpp"
#include "updater/updater.hpp"

namespace {

namespace fs = std::filesystem;
namespace updater = quorix::updater;
namespace messages = quorix::updater::messages;
using Tree = std::map<std::string, std::string>;
using quorix::test::base64;
// Loads a fixture's bytes by its name.
const auto fixture = quorix::test::minisign_fixture;

// Every file and folder under `folder`, relative, with its content ("/" for folders).
Tree files_under(const fs::path& folder) {
  Tree tree;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    tree[fs::relative(e.path(), folder).generic_string()] =
        e.is_directory() ? "/" : std::string(std::istreambuf_iterator<char>(in), {});
  }
  return tree;
}

class WindowsUpdater : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // The installed tree holds two files, and the lock file beside it appears in every listing of
    // programs.
    write(install_root() / "bin" / "quorix-launcher.exe", "launcher 1.1.6");
    write(install_root() / "share" / "quorix" / "ui" / "index.html", "<p>1.1.6</p>");
    write(programs() / ".quorix-update.lock", "");  // as every start of the launcher leaves it
    // The config names the manifest on the local server, the base64 text of ours.pub as the key,
    // the install root and 1.1.6.
    config = {server.url("/launcher/latest.json"), base64(fixture("ours.pub")), install_root(), "1.1.6"};
  }

  fs::path programs() const { return root / "programs"; }
  fs::path install_root() const { return programs() / "quorix"; }

  quorix::test::HttpServer server;
  updater::Config config;
};

TEST_F(WindowsUpdater, TheManifestOffersThePackageForWindows) {
  // The linux package comes first with a URL elsewhere, so only choosing the windows-x86_64 entry
  // yields the server's URL and the signature "w".
  const std::string manifest = R"({"version":"1.2.0","notes":"Corrections","date":"2025-03-01","packages":{)"
                               R"("linux-x86_64":{"url":"https://u/l.tar.gz","signature":"l"},)"
                               R"("windows-x86_64":{"url":")" +
                               server.url("/p/w.tar.gz") + R"(","signature":"w"}}})";
  server.route("/launcher/latest.json", {200, manifest});

  auto offer = updater::check(config, "1.1.6");
  ASSERT_TRUE(offer) << offer.error();
  // The outer check fails on an error; the inner one is empty when nothing is offered.
  ASSERT_TRUE(*offer) << "no offer for windows-x86_64";
  EXPECT_EQ((*offer)->version, "1.2.0");
  EXPECT_EQ((*offer)->url, server.url("/p/w.tar.gz"));
  EXPECT_EQ((*offer)->signature, "w");

  offer = updater::check(config, "1.2.0");
  ASSERT_TRUE(offer) << offer.error();
  // An equal version yields no offer rather than an error.
  EXPECT_FALSE(*offer) << "the running version is not newer than itself";
}

TEST_F(WindowsUpdater, AGenuinePackageTakesThePlaceOfTheInstalledFiles) {
  server.route("/p/pkg", {200, fixture("package.tar.gz")});
  // The signature passed is the text of the fixture's .minisig file, which is checked against the
  // key from ours.pub.
  const updater::Offer offer{"1.2.0", "Corrections", "2025-03-01", server.url("/p/pkg"),
                             fixture("package.tar.gz.minisig")};

  auto installed = updater::download_and_install(config, offer, {});
  ASSERT_TRUE(installed) << installed.error();
  // The package's own contents replace the whole tree, so the old launcher and the ui folder are
  // gone.
  EXPECT_EQ(files_under(install_root()),
            (Tree{{"bin", "/"}, {"bin/VERSION", "quorix-launcher 1.2.0\n"}, {"index.html", "<p>1.2.0</p>\n"}}));
  // The previous tree, whose program may still run, waits beside the root for the next start.
  Tree beside;
  for (const auto& [path, content] : files_under(programs()))
    if (!path.starts_with("quorix/")) beside[path.substr(0, path.find('/'))] = "";
  ASSERT_EQ(beside.size(), 3u) << "the install root, the update lock and one folder of the previous tree";
  beside.erase("quorix");
  beside.erase(".quorix-update.lock");
  const std::string previous = beside.begin()->first;
  EXPECT_TRUE(previous.starts_with(".quorix-previous-")) << previous;
  EXPECT_EQ(read(programs() / previous / "bin" / "quorix-launcher.exe"), "launcher 1.1.6");
  updater::remove_update_leftovers(config);
  // The five entries are quorix, quorix/bin, quorix/bin/VERSION, quorix/index.html and the lock.
  EXPECT_EQ(files_under(programs()).size(), 5u)
      << "nothing but the update lock beside the install root after the next start";
}

TEST_F(WindowsUpdater, ATamperedOrForeignPackageIsRefusedAndTheInstallStaysAsItWas) {
  struct Case {
    const char* name;
    std::string package;
    std::string signature;
    const char* expected;
  };
  auto tampered = fixture("package.tar.gz");
  // Flipping one bit of the middle byte changes the content but not its size.
  tampered[tampered.size() / 2] ^= 0x20;
  // Each refusal has its own message: one for a changed body, one for a signature from a key not
  // in the config, and one for no signature at all.
  const Case cases[] = {
      {"tampered", tampered, fixture("package.tar.gz.minisig"), messages::bad_signature},
      {"signed_by_another_key", fixture("package.tar.gz"), fixture("package.tar.gz.theirs.minisig"),
       messages::unknown_key},
      {"unsigned", fixture("package.tar.gz"), "", messages::unsigned_update},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/p/pkg", {200, c.package});
    // The listing is taken for each case just before its download and must match afterwards, so
    // nothing new appears beside the root.
    const auto before = files_under(programs());
    const updater::Offer offer{"1.2.0", "Corrections", "2025-03-01", server.url("/p/pkg"), c.signature};

    auto installed = updater::download_and_install(config, offer, {});
    ASSERT_FALSE(installed) << "installed";
    EXPECT_EQ(installed.error(), c.expected);
    EXPECT_EQ(files_under(programs()), before);
  }
}

}  // namespace
