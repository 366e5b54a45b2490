// The test sandbox hands accented values to the launcher intact on Windows: the launcher
// reads the environment through the wide calls, so the sandbox must write it through them.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/env.hpp"
#include "folders/folders.hpp"
#include "platform/environment.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;

class SandboxEnvironment : public quorix::test::SandboxTest {};

// A path built from a std::string is read in the narrow code page on Windows; going through
// u8string makes the bytes count as UTF-8.
fs::path utf8_path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

TEST_F(SandboxEnvironment, AccentedValuesReachTheLauncherIntact) {
  // The Japanese value holds characters that no single-byte code page has, and "plain" checks that
  // the ASCII case still works.
  for (const std::string value : {"Café Été", "naïve Über straße", "日本語のフォルダ", "plain"}) {
    env.set("QUORIX_TEST_TEXT", value);
    EXPECT_EQ(quorix::platform::environment::get("QUORIX_TEST_TEXT"), value);
    // Percent expansion must see the same value as a direct read.
    EXPECT_EQ(quorix::env::expand_percent_vars("%QUORIX_TEST_TEXT%\\x"), value + "\\x");

    const fs::path folder = root / utf8_path(value);
    fs::create_directories(folder);
    const auto folder_text = folder.u8string();
    // The folder path goes back to UTF-8 bytes for the variable, so check_folder_exists must
    // expand it and find the folder under its accented or Japanese name.
    env.set("QUORIX_TEST_DIR", std::string(folder_text.begin(), folder_text.end()));
    EXPECT_TRUE(quorix::folders::check_folder_exists("%QUORIX_TEST_DIR%")) << value;
  }
}

TEST_F(SandboxEnvironment, ValuesAreRestoredOrRemovedAfterwards) {
  const std::string before = "Déjà là";
  // The outer scope fixes a known starting state, with one variable set and one absent, and puts
  // the environment back when the test ends.
  quorix::test::ScopedEnv outer;
  outer.set("QUORIX_TEST_KEPT", before);
  outer.unset("QUORIX_TEST_ABSENT");
  {
    quorix::test::ScopedEnv inner;
    inner.set("QUORIX_TEST_KEPT", "changé");
    inner.set("QUORIX_TEST_ABSENT", "présent");
  }
  EXPECT_EQ(quorix::platform::environment::get("QUORIX_TEST_KEPT"), before);
  EXPECT_EQ(quorix::platform::environment::get("QUORIX_TEST_ABSENT"), std::nullopt);
}

}  // namespace
