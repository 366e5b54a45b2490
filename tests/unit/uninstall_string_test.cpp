/*
 * Checks how parse_uninstall_string splits an uninstall command into a program and its argument
 * list, with msiexec commands turned into a passive removal.
 */
#include <gtest/gtest.h>

#include "software/launch.hpp"

namespace {

using quorix::software::parse_uninstall_string;
using quorix::software::UninstallCommand;

// The msiexec name is matched in any case, with or without a path. A /I or /X code becomes /X plus
// /passive and other arguments are dropped. A bare code is kept as written, and no code gives an
// empty first argument. Any other quoted program keeps the trimmed rest as one argument, and an
// unclosed quote makes the whole rest the program. An unquoted program ends at the first space.
TEST(UninstallString, NamesTheProgramAndItsArguments) {
  struct Case {
    const char* uninstall_string;
    UninstallCommand expected;
  };
  const Case cases[] = {
      // Windows Installer products: the product code, as a removal, and a progress bar only.
      {"MsiExec.exe /I{3F2504E0-4F89-11D3-9A0C-0305E82C3301}",
       {"msiexec", {"/X{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", "/passive"}}},
      {"MsiExec.exe /X{3F2504E0-4F89-11D3-9A0C-0305E82C3301}",
       {"msiexec", {"/X{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", "/passive"}}},
      {"  msiexec.exe\t/i{AB-CD} REBOOT=ReallySuppress ", {"msiexec", {"/X{AB-CD}", "/passive"}}},
      {"\"C:\\Windows\\System32\\MSIEXEC.EXE\" {AB-CD}", {"msiexec", {"{AB-CD}", "/passive"}}},
      {"MsiExec.exe REMOVE=ALL", {"msiexec", {"", "/passive"}}},
      // Other uninstallers: a quoted path with what follows as one argument.
      {"\"C:\\Program Files\\App\\unins000.exe\" /SILENT", {"C:\\Program Files\\App\\unins000.exe", {"/SILENT"}}},
      {"\"C:\\Program Files\\App\\unins000.exe\"   /VERYSILENT /NORESTART ",
       {"C:\\Program Files\\App\\unins000.exe", {"/VERYSILENT /NORESTART"}}},
      {"\"\"C:\\App\\u.exe\"\"/S", {"C:\\App\\u.exe", {"/S"}}},
      {"\"C:\\App\\u.exe\"", {"C:\\App\\u.exe", {}}},
      {"\"C:\\App\\no closing quote.exe /S", {"C:\\App\\no closing quote.exe /S", {}}},
      // Unquoted: the program ends at the first space.
      {"C:\\Program Files\\App\\uninst.exe", {"C:\\Program", {"Files\\App\\uninst.exe"}}},
      {"C:\\App\\uninst.exe", {"C:\\App\\uninst.exe", {}}},
      {"   ", {"", {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uninstall_string);
    const auto got = parse_uninstall_string(c.uninstall_string);
    EXPECT_EQ(got.program, c.expected.program);
    EXPECT_EQ(got.args, c.expected.args);
  }
}

}  // namespace
