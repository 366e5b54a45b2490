/*
 * Builds ZIP archives in a test's scratch folder and returns their bytes. make_zip lays out the
 * files and archives them with bsdtar; python_zip wraps a caller's script body in a generated
 * Python program. A process-wide counter numbers each call's sources, script and archive, so
 * repeated calls in one folder do not collide. A failing tool is reported as a test failure rather
 * than an exception, and whatever the archive path holds is still read and returned.
 */
#include "zips.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/process.hpp"

namespace quorix::test {

namespace fs = std::filesystem;

namespace {

int next_number() {
  // Shared by both builders and never reset, so numbers keep rising across all tests in the
  // process.
  static int number = 0;
  return number++;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::string make_zip(const fs::path& scratch, const std::map<std::string, std::string>& files) {
  const auto n = std::to_string(next_number());
  const auto dir = scratch / ("zipsrc-" + n);
  for (const auto& [path, content] : files) {
    fs::create_directories((dir / path).parent_path());
    std::ofstream(dir / path, std::ios::binary) << content;
    // owner_all is added to the existing bits, so a .sh entry becomes readable, writable and
    // executable by its owner.
    if (path.ends_with(".sh")) fs::permissions(dir / path, fs::perms::owner_all, fs::perm_options::add);
  }
  const auto zip = scratch / ("archive-" + n + ".zip");
  // -a picks the format from the .zip suffix, and -C with "." stores entry paths relative to the
  // sources folder.
  auto out = platform::process::run("bsdtar", {"-a", "-cf", zip.string(), "-C", dir.string(), "."});
  EXPECT_TRUE(out && out->exit_code == 0);
  return read_all(zip);
}

std::string python_zip(const fs::path& scratch, const std::string& body) {
  const auto n = std::to_string(next_number());
  const auto script = scratch / ("mkzip-" + n + ".py");
  fs::create_directories(scratch);
  // The caller's body runs after z is opened and before it is closed, with the archive path as the
  // script's first argument.
  std::ofstream(script) << "import zipfile, sys\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" << body << "\nz.close()\n";
  const auto zip = scratch / ("python-" + n + ".zip");
  auto out = platform::process::run("python3", {script.string(), zip.string()});
  EXPECT_TRUE(out && out->exit_code == 0) << (out ? out->err : out.error());
  return read_all(zip);
}

}  // namespace quorix::test
