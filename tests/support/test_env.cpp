/*
 * Gives tests a sandboxed process environment. ScopedEnv saves each variable's first value before
 * changing it, then restores or removes it on destruction. SandboxTest makes a fresh temp root per
 * test, points HOME, APPDATA, LOCALAPPDATA and the Quorix files into it, and puts the sim tools
 * first on PATH; TearDown deletes the root. Platform differences in setting variables and making
 * temp folders sit behind small helpers.
 */
#include "test_env.hpp"

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/utf16.hpp"
#include "platform/environment.hpp"

namespace quorix::test {

namespace fs = std::filesystem;

namespace {

// The C runtime's copy of the environment and the system's are both updated, so that
// getenv and the launcher's own lookups agree. Windows takes the wide calls: the narrow
// ones read UTF-8 text in the ANSI code page and garble anything beyond ASCII.
#ifdef _WIN32
constexpr char path_separator = ';';
void set_variable(const std::string& name, const std::string& value) {
  // A failed set throws with the platform's error text.
  if (auto done = platform::environment::set(name, value); !done)
    throw std::runtime_error("cannot set " + name + ": " + done.error());
}
std::optional<std::string> variable(const std::string& name) { return platform::environment::get(name); }
// Windows has no empty variable: an empty value removes it.
void unset_variable(const std::string& name) {
  const std::u16string wide = utf16::from_utf8(name);
  const auto* w = reinterpret_cast<const wchar_t*>(wide.c_str());
  ::SetEnvironmentVariableW(w, nullptr);
  ::_wputenv_s(w, L"");
}
char* make_temp_folder(char* name_template) {
  // _mktemp_s replaces the X's with a unique name, then create_directory makes the folder; if the
  // name already exists, it returns false and this yields null.
  if (::_mktemp_s(name_template, std::strlen(name_template) + 1) != 0) return nullptr;
  std::error_code ec;
  return fs::create_directory(name_template, ec) ? name_template : nullptr;
}
#else
constexpr char path_separator = ':';
// The overwrite flag 1 replaces an existing value.
void set_variable(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void unset_variable(const std::string& name) { ::unsetenv(name.c_str()); }
std::optional<std::string> variable(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  // The value is copied at once into the optional string.
  return v ? std::optional<std::string>(v) : std::nullopt;
}
// mkdtemp fills the trailing XXXXXX in place and creates the folder, or returns null.
char* make_temp_folder(char* name_template) { return ::mkdtemp(name_template); }
#endif

}  // namespace

// Both paths come from compile-time macros.
fs::path source_dir() { return QUORIX_SOURCE_DIR; }
fs::path binary_dir() { return QUORIX_BINARY_DIR; }

ScopedEnv::~ScopedEnv() {
  // A variable that existed gets its old value back; one that did not exist is removed.
  for (const auto& [name, value] : saved_) {
    if (value)
      set_variable(name, *value);
    else
      unset_variable(name);
  }
}

void ScopedEnv::remember(const std::string& name) {
  // Only the first change records the value, so setting A=1 and then A=2 still restores A's
  // original.
  if (saved_.contains(name)) return;
  saved_[name] = variable(name);
}

void ScopedEnv::set(const std::string& name, const std::string& value) {
  remember(name);
  set_variable(name, value);
}

void ScopedEnv::unset(const std::string& name) {
  remember(name);
  unset_variable(name);
}

void SandboxTest::SetUp() {
  auto tmpl = (fs::temp_directory_path() / "quorix-test-XXXXXX").string();
  // The template is filled in place, so tmpl holds the real path afterwards; on failure the test
  // stops here.
  ASSERT_NE(make_temp_folder(tmpl.data()), nullptr);
  root = tmpl;
  fs::create_directories(root / "home");
  env.set("APPDATA", appdata().string());
  env.set("LOCALAPPDATA", localappdata().string());
  env.set("HOME", (root / "home").string());
  env.set("QUORIX_REGISTRY_FILE", (root / "registry.json").string());
  env.set("QUORIX_PROTECT_KEY_FILE", (root / "home" / "user.key").string());
  env.set("PATH", (source_dir() / "sim" / "bin").string() + path_separator + variable("PATH").value_or(""));
  // Unsets simulation knobs and COMPUTERNAME, so none carries over from the caller's environment.
  for (const char* v : {"QUORIX_SIM_DISK_SERIALS", "QUORIX_SIM_PRODUCT_UUID", "QUORIX_SIM_MACS",
                        "QUORIX_SIM_WMIC_SILENT", "COMPUTERNAME", "QUORIX_SIM_ELEVATED", "QUORIX_SIM_USB_DRIVES"})
    env.unset(v);
}

void SandboxTest::TearDown() {
  std::error_code ec;
  // Errors are ignored, so a partly removed tree does not fail the test.
  fs::remove_all(root, ec);
}

void SandboxTest::use_only_tools(const std::vector<std::string>& sim_tools,
                                 const std::vector<std::string>& system_tools) {
  auto bin = root / "bin";
  fs::create_directories(bin);
  for (const auto& t : sim_tools) fs::create_symlink(source_dir() / "sim" / "bin" / t, bin / t);
  // The stand-ins are shell scripts: keep the shell.
  std::vector<std::string> system = system_tools;
  system.push_back("sh");
  for (const auto& t : system) {
    for (const char* dir : {"/usr/bin", "/bin"}) {
      fs::path p = fs::path(dir) / t;
      // /usr/bin is tried first. The link check skips /bin when /usr/bin already had the tool, and
      // a tool in neither folder is left out without error.
      if (fs::exists(p) && !fs::exists(bin / t)) fs::create_symlink(p, bin / t);
    }
  }
  // Replaces PATH entirely; env restores the previous value.
  env.set("PATH", bin.string());
}

void SandboxTest::write(const fs::path& path, const std::string& content) {
  // Creates parent folders first; binary mode stores the content byte for byte.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void SandboxTest::write_program(const std::filesystem::path& path, const std::string& body) {
  write(path, "#!/bin/sh\n" + body);
  // Adds owner read, write and execute to the file's existing permissions.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

std::string SandboxTest::read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // Reads the whole file; a missing file yields an empty string.
  s << in.rdbuf();
  return s.str();
}

}  // namespace quorix::test
