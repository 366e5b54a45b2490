#include "shell/common/static_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::shell::resolve_static_file;
using quorix::shell::ui_relative_path;

TEST(StaticFilePaths, DecodesOnceAndRefusesWhatCouldLeaveTheFolder) {
  struct Case {
    std::string request;
    std::optional<std::string> relative;  // nullopt: refused
  };
  const Case cases[] = {
      {"/", ""},
      {"/index.html", "index.html"},
      {"/assets/app.js", "assets/app.js"},
      {"/library/game-1", "library/game-1"},
      {"/library/", "library/"},
      {"/assets/caf%C3%A9%20menu.png", "assets/caf\xC3\xA9 menu.png"},
      // not a path of this origin
      {"", std::nullopt},
      {"assets/app.js", std::nullopt},
      {"http://evil.example/x", std::nullopt},
      // parent and current folder, plain and encoded
      {"/..", std::nullopt},
      {"/../secret.txt", std::nullopt},
      {"/assets/../../secret.txt", std::nullopt},
      {"/./index.html", std::nullopt},
      {"/%2e%2e/secret.txt", std::nullopt},
      {"/%2E%2E/secret.txt", std::nullopt},
      {"/.%2e/secret.txt", std::nullopt},
      {"/assets%2f..%2f..%2fsecret.txt", std::nullopt},
      {"/%252e%252e/secret.txt", std::nullopt},  // decoded twice by a careless layer
      // backslashes
      {"/..\\secret.txt", std::nullopt},
      {"/assets\\..\\..\\secret.txt", std::nullopt},
      {"/%5c..%5csecret.txt", std::nullopt},
      // NUL and other control characters
      {std::string("/index.html\0.png", 16), std::nullopt},
      {"/index.html%00.png", std::nullopt},
      {"/a%0ab.js", std::nullopt},
      {"/a%7fb.js", std::nullopt},
      // absolute paths and drives
      {"//etc/passwd", std::nullopt},
      {"/%2fetc/passwd", std::nullopt},
      {"/assets//app.js", std::nullopt},
      {"/C:/Windows/win.ini", std::nullopt},
      {"/c%3a%5cWindows%5cwin.ini", std::nullopt},
      {"/index.html::$DATA", std::nullopt},
      // names that Windows shortens to another name, and hidden files
      {"/index.html.", std::nullopt},
      {"/index.html%20", std::nullopt},
      {"/...", std::nullopt},
      {"/.. /secret.txt", std::nullopt},
      {"/.env", std::nullopt},
      {"/.git/config", std::nullopt},
      // malformed escapes and characters no UI file carries
      {"/%", std::nullopt},
      {"/%2", std::nullopt},
      {"/%zz.js", std::nullopt},
      {"/a%3fb.js", std::nullopt},
      {"/a*.js", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui_relative_path(c.request), c.relative) << "request: " << c.request;
  }
}

class StaticFiles : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    write(ui() / "index.html", "<!doctype html>");
    write(ui() / "assets" / "app.js", "console.log(1)");
    write(ui() / "assets" / "logo.SVG", "<svg/>");
    write(ui() / "data.bin", "raw");
    write(root / "secret.txt", "outside");
    fs::create_symlink("../secret.txt", ui() / "escape.txt");
    fs::create_symlink("..", ui() / "outside");
    fs::create_symlink(root / "secret.txt", ui() / "absolute.txt");
    fs::create_symlink("assets/app.js", ui() / "alias.js");
  }
  fs::path ui() const { return root / "ui"; }
};

TEST_F(StaticFiles, ServesFilesAndRoutesAndNeverFollowsALinkOut) {
  struct Case {
    std::string request;
    std::optional<std::string> body;  // nullopt: not found
    std::string content_type = "";
    bool app_page = false;
  };
  const Case cases[] = {
      {"/", "<!doctype html>", "text/html; charset=utf-8", true},
      {"/index.html", "<!doctype html>", "text/html; charset=utf-8", true},
      {"/assets/app.js", "console.log(1)", "text/javascript; charset=utf-8"},
      {"/assets/logo.SVG", "<svg/>", "image/svg+xml"},
      {"/data.bin", "raw", "application/octet-stream"},
      {"/alias.js", std::nullopt},  // a link, even to a file inside the folder
      {"/library/game-1", "<!doctype html>", "text/html; charset=utf-8", true},  // a route of the page
      {"/assets", "<!doctype html>", "text/html; charset=utf-8", true},
      {"/missing.js", std::nullopt},
      {"/escape.txt", std::nullopt},
      {"/absolute.txt", std::nullopt},
      {"/outside", std::nullopt},
      {"/outside/secret.txt", std::nullopt},
      {"/../secret.txt", std::nullopt},
      {"/%2e%2e/secret.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto file = resolve_static_file(ui(), c.request);
    ASSERT_EQ(file.has_value(), c.body.has_value()) << "request: " << c.request;
    if (!file) continue;
    EXPECT_EQ(file->body, *c.body) << "request: " << c.request;
    EXPECT_EQ(file->content_type, c.content_type) << "request: " << c.request;
    EXPECT_EQ(file->app_page, c.app_page) << "request: " << c.request;
  }
}

// A link swapped in between a check of the real path and the open is served whatever it
// leads to. Here the links are in place from the start, at the name and among the folders on
// the way, to inside and outside the folder: none is ever opened through.
TEST_F(StaticFiles, OpensNoFileThroughALinkAnywhereOnItsPath) {
  write(root / "elsewhere" / "app.js", "stolen");
  fs::create_directory_symlink(ui() / "assets", ui() / "assets-link");
  fs::create_directory_symlink(root / "elsewhere", ui() / "assets" / "elsewhere");
  fs::create_directory_symlink("../../elsewhere", ui() / "assets" / "relative");
  fs::create_directories(ui() / "nested" / "deep");
  fs::create_directory_symlink(ui() / "assets", ui() / "nested" / "deep" / "up");
  fs::create_symlink(root / "elsewhere" / "app.js", ui() / "assets" / "swapped.js");
  const char* requests[] = {
      "/assets-link/app.js",  // a folder link to a folder inside
      "/assets-link",         // the link itself, without an extension: not a route either
      "/assets/elsewhere/app.js",
      "/assets/relative/app.js",
      "/nested/deep/up/app.js",  // a link deep on the way
      "/assets/swapped.js",      // a file link to outside
  };
  for (const char* request : requests) EXPECT_FALSE(resolve_static_file(ui(), request)) << "request: " << request;

  fs::rename(ui() / "index.html", ui() / "page.html");
  fs::create_symlink("page.html", ui() / "index.html");
  for (const char* request : {"/", "/index.html", "/library/game-1"})
    EXPECT_FALSE(resolve_static_file(ui(), request)) << "an app page that is a link, request: " << request;
}

TEST_F(StaticFiles, ServesTheBareMediaTypeBesideTheHeader) {
  const auto js = resolve_static_file(ui(), "/assets/app.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->mime_type, "text/javascript");
  EXPECT_EQ(js->path, fs::canonical(ui() / "assets" / "app.js"));
}

}  // namespace
