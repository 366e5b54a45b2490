#pragma once
// A sandbox for tests that touch the machine: fresh APPDATA, LOCALAPPDATA and HOME
// folders, a private registry file and protection key, and the stand-in tools of
// sim/bin first on PATH. Everything is restored and removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorix::test {

class ScopedEnv {
 public:
  ~ScopedEnv();
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  void remember(const std::string& name);
  std::map<std::string, std::optional<std::string>> saved_;
};

class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path root;
  std::filesystem::path appdata() const { return root / "appdata"; }
  std::filesystem::path localappdata() const { return root / "localappdata"; }
  std::filesystem::path data_folder() const { return appdata() / "Quorix"; }
  std::filesystem::path games_folder() const { return localappdata() / "Quorix" / "Games"; }

  // A folder holding only the named stand-ins from sim/bin (and the system's basic
  // tools), used as the whole PATH to make the other tools "missing".
  void use_only_tools(const std::vector<std::string>& sim_tools, const std::vector<std::string>& system_tools = {});

  void write(const std::filesystem::path& path, const std::string& content);
  // A shell script with the execute bit.
  void write_program(const std::filesystem::path& path, const std::string& body);
  std::string read(const std::filesystem::path& path);

  ScopedEnv env;
};

std::filesystem::path source_dir();
std::filesystem::path binary_dir();

}  // namespace quorix::test
