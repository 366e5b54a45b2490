// The Win32 platform layer against the real system calls (under Wine in CI): file
// replacement and child processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/dynamic_library.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "platform/replace_file.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary mode, so any \r\n in the file is read as it is and not translated.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Made absolute, so runs address this helper by path rather than by the bare-name lookup, which
// only searches system folders.
fs::path print_args() { return fs::absolute(quorix::test::binary_dir() / "tests" / "windows" / "print_args.exe"); }

class WindowsReplaceFile : public quorix::test::SandboxTest {};

TEST_F(WindowsReplaceFile, ReplacesWholeAndLeavesNoTemporaryFile) {
  const auto target = root / "settings.json";
  // "Café" follows 300,000 bytes, so a replacement that kept the old tail would fail the
  // comparison. The empty string checks that a file can be made empty.
  const std::string contents[] = {"first", "", std::string(300000, 'z'), "Café"};
  for (const auto& content : contents) {
    ASSERT_TRUE(quorix::platform::replace_file(target, content));
    EXPECT_EQ(read_file(target), content);
  }
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.path() != target && entry.path().filename() != "home") left.push_back(entry.path());
  // gtest only streams the message when the check fails, so front() is never called on an empty
  // vector.
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(WindowsReplaceFile, AFolderAtTheTargetFailsAndIsLeftAlone) {
  const auto target = root / "busy";
  fs::create_directories(target / "inside");
  auto result = quorix::platform::replace_file(target, "x");
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().empty());
  // The folder and its contents survive the failed replacement.
  EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST(WindowsProcess, ArgumentsArriveExactlyAsPassed) {
  // Embedded quotes, backslashes before a closing quote, shell metacharacters, %PATH%, non-ASCII
  // text and an empty argument each have to reach the child unchanged. print_args echoes each
  // argument on its own \r\n line and writes "done" to stderr.
  const std::vector<std::string> args = {
      "plain",   "with space", "quote\"inside", "trailing\\", "trailing space\\ \\",
      "a&b|c>d", "%PATH%",     "Café Été",      "",           "\\\\server\\share\\\"x\""};
  auto out = quorix::platform::process::run(print_args().string(), args);
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->exit_code, 0);
  std::string expected;
  for (const auto& a : args) expected += a + "\r\n";
  EXPECT_EQ(out->out, expected);
  EXPECT_EQ(out->err, "done\r\n");
}

TEST(WindowsProcess, ExitCodesEnvironmentAndMissingPrograms) {
  for (int code : {0, 1, 3, 255}) {
    quorix::platform::process::Options options;
    options.env = {{"QUORIX_EXIT_CODE", std::to_string(code)}};
    auto out = quorix::platform::process::run(print_args().string(), {}, options);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->exit_code, code);
    EXPECT_FALSE(out->timed_out);
  }
  // A program that does not exist makes run() fail, rather than return an exit code.
  EXPECT_FALSE(quorix::platform::process::run((print_args().parent_path() / "absent.exe").string(), {}));
}

// The launcher runs as administrator: a bare name means a tool of the system, and a program
// of that name put in the current folder, on PATH or beside the launcher must not run.
class WindowsBareNames : public quorix::test::SandboxTest {};

TEST_F(WindowsBareNames, AreFoundInTheSystemFoldersOnly) {
  const fs::path planted = root / "planted";
  fs::create_directories(planted);
  const fs::path beside = print_args().parent_path();
  std::vector<fs::path> copies;
  // hostname.exe also exists among the system tools. quorix-planted.exe exists only in the planted
  // folder and beside the test binary, which are also put first on PATH and made the current
  // folder.
  for (const char* name : {"hostname.exe", "quorix-planted.exe"}) {
    for (const fs::path& folder : {planted, beside}) {
      fs::copy_file(print_args(), folder / name, fs::copy_options::overwrite_existing);
      copies.push_back(folder / name);
    }
  }
  const fs::path ran = root / "planted-ran.txt";
  env.set("QUORIX_ARGS_FILE", ran.string());
  env.set("PATH", planted.string() + ";" + quorix::platform::environment::get("PATH").value_or(""));
  const fs::path before = fs::current_path();
  fs::current_path(planted);

  auto system_tool = quorix::platform::process::run("hostname", {});
  auto unknown = quorix::platform::process::run("quorix-planted", {});
  auto with_extension = quorix::platform::process::run("quorix-planted.exe", {});

  fs::current_path(before);
  // Removed before the assertions, so a failing ASSERT does not leave copies beside the test
  // binary.
  for (const auto& copy : copies) fs::remove(copy);
  ASSERT_TRUE(system_tool) << system_tool.error();
  EXPECT_EQ(system_tool->exit_code, 0);
  EXPECT_FALSE(system_tool->out.empty());
  for (const auto* r : {&unknown, &with_extension}) {
    // A bare name found only outside the system folders is refused, with or without ".exe", and
    // the error names it as it was given.
    ASSERT_FALSE(*r) << "a program found only outside the system folders started";
    EXPECT_EQ(r->error(), "programme introuvable dans les dossiers du système : " +
                              std::string(r == &unknown ? "quorix-planted" : "quorix-planted.exe"));
  }
  EXPECT_FALSE(fs::exists(ran)) << "a planted program ran";
}

TEST(WindowsProcess, ChildStreamsLinesAndEnds) {
  auto child = quorix::platform::process::Child::start(print_args().string(), {"one", "two"});
  ASSERT_TRUE(child) << child.error();
  for (const char* want : {"one", "two"}) {
    // Each read waits up to 10 s. After the two echoed lines comes an ended status, and then the
    // exit code 0.
    auto line = child->read_line(10s);
    ASSERT_EQ(line.status, quorix::platform::process::Line::Status::line);
    EXPECT_EQ(line.text, want);
  }
  EXPECT_EQ(child->read_line(10s).status, quorix::platform::process::Line::Status::ended);
  EXPECT_EQ(child->wait(10s), 0);
}

TEST(WindowsDynamicLibrary, ASystemLibraryIsFoundInSystem32ByItsNameAloneAndNeverByAPath) {
  auto module = quorix::platform::DynamicLibrary::open_system("kernel32.dll");
  ASSERT_TRUE(module.has_value()) << module.error();
  EXPECT_NE(module->symbol("GetTickCount64"), nullptr);
  // The empty name, relative, absolute, drive-relative and subfolder forms are all rejected. Only
  // a bare file name is looked up.
  for (const char* name : {"", ".\\kernel32.dll", "..\\kernel32.dll", "C:\\Windows\\System32\\kernel32.dll",
                           "C:kernel32.dll", "sub/kernel32.dll"})
    EXPECT_FALSE(quorix::platform::DynamicLibrary::open_system(name).has_value()) << name;
  EXPECT_FALSE(quorix::platform::DynamicLibrary::open_system("quorix-no-such-library.dll").has_value());
}

TEST(WindowsProcess, CurrentExecutableIsThisProgram) {
  auto self = quorix::platform::process::current_executable();
  ASSERT_TRUE(self) << self.error();
  // The running test executable must report its own file name and a path that exists.
  EXPECT_EQ(self->filename(), "win_integration_tests.exe");
  EXPECT_TRUE(fs::exists(*self));
}

}  // namespace
