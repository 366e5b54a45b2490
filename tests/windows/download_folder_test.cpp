// The private folder downloads land in, on Windows: the launcher's own folder passes the
// ownership check, so every download uses it again rather than a new folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "http_server.hpp"
#include "invoke.hpp"
#include "test_env.hpp"
#include "zip_writer.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;

class WindowsDownloadFolder : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    fs::create_directories(temp());
    env.set("TMP", temp().string());
    env.set("TEMP", temp().string());
    server.route("/a.zip", {200, quorix::test::zip_archive({{"a.txt", "A"}})});
  }

  fs::path temp() const { return root / "tmp"; }

  void install(const std::string& id) {
    auto r = invoke("download_and_extract_zip", {{"id", id},
                                                 {"url", server.url("/a.zip")},
                                                 {"filename", id + ".zip"},
                                                 {"extractPath", (root / "games" / id).string()},
                                                 {"postInstallArgs", json::array()}});
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(read(root / "games" / id / "a.txt"), "A");
  }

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
  write(temp() / "quorix_install" / "kept.txt", "from before");
  install("second");
  EXPECT_EQ(temp_entries(), std::vector<std::string>{"quorix_install"});
  EXPECT_EQ(read(temp() / "quorix_install" / "kept.txt"), "from before");
}

}  // namespace
