// The private folder downloads land in, on Windows: the launcher's own folder passes the
// ownership check, so every download uses it again rather than a new folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "http_server.hpp"
#include "invoke.hpp"
#include "temp_sandbox.hpp"
#include "zip_writer.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;

// Fixture that serves one small archive at /a.zip and installs it under different ids, so a test
// can look at what the private temp folder holds between two downloads.
class WindowsDownloadFolder : public quorix::test::TempSandbox {
 protected:
  void SetUp() override {
    TempSandbox::SetUp();
    // Registered in SetUp so every install in the test fetches the same archive, whose single
    // entry a.txt holds "A".
    server.route("/a.zip", {200, quorix::test::zip_archive({{"a.txt", "A"}})});
  }

  // Each id gets its own file name and its own extract folder under root/games, so the two
  // installs in a test do not overwrite each other. A failing ASSERT here only returns from this
  // helper, and the test goes on.
  void install(const std::string& id) {
    auto r = invoke("download_and_extract_zip", {{"id", id},
                                                 {"url", server.url("/a.zip")},
                                                 {"filename", id + ".zip"},
                                                 {"extractPath", (root / "games" / id).string()},
                                                 {"postInstallArgs", json::array()}});
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(read(root / "games" / id / "a.txt"), "A");
  }

  // Names directly under temp(), sorted so the comparison does not depend on the order the
  // directory listing returns.
  std::vector<std::string> temp_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(temp())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  quorix::test::HttpServer server;
};

TEST_F(WindowsDownloadFolder, TheSecondDownloadReusesTheFolder) {
  install("first");
  write(temp_folder() / "kept.txt", "from before");
  install("second");
  // Only quorix_install is left after two downloads, so the second download made no folder of its
  // own. kept.txt, written between the installs, still being there shows that the folder was
  // neither emptied nor replaced.
  EXPECT_EQ(temp_entries(), std::vector<std::string>{"quorix_install"});
  EXPECT_EQ(read(temp_folder() / "kept.txt"), "from before");
}

}  // namespace
