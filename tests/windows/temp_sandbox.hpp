#pragma once
// A sandbox whose system temporary folder (TMP and TEMP) is its own `tmp` folder: the
// download commands make their private folder there.
#include <filesystem>

#include "test_env.hpp"

namespace quorix::test {

class TempSandbox : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    std::filesystem::create_directories(temp());
    env.set("TMP", temp().string());
    env.set("TEMP", temp().string());
  }

  std::filesystem::path temp() const { return root / "tmp"; }
  std::filesystem::path temp_folder() const { return temp() / "quorix_install"; }
};

}  // namespace quorix::test
