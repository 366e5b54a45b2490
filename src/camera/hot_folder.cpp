/*
 * Starts DNP's HotFolderPrint program when it is not already running. The program is looked for
 * first at the install location the software inventory reports, then in a fixed list of usual
 * Windows paths. A path is accepted only if it is absolute and names an existing regular file. The
 * first one found is spawned detached, with a visible window, from its own folder.
 */
#include "camera/hot_folder.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/process.hpp"
#include "software/inventory.hpp"
#include "software/launch.hpp"

namespace quorix::camera {

namespace {

namespace fs = std::filesystem;

constexpr const char* program_name = "HotFolderPrint.exe";

constexpr std::array usual_copies = {
    R"(C:\Program Files\DNP\HotFolderPrint\HotFolderPrint.exe)",
    R"(C:\Program Files (x86)\DNP\HotFolderPrint\HotFolderPrint.exe)",
    R"(C:\Program Files\HotFolderPrint\HotFolderPrint.exe)",
    R"(C:\Program Files (x86)\HotFolderPrint\HotFolderPrint.exe)",
    R"(C:\DNP\HotFolderPrint\HotFolderPrint.exe)",
};

// Only an absolute path is taken: where these folders do not exist as such, the same text
// would name a file in whatever folder the launcher was started from.
bool runnable(const fs::path& program) {
  std::error_code ec;
  return program.is_absolute() && fs::is_regular_file(program, ec);
}

std::optional<fs::path> installed_copy() {
  auto details = software::get_software_details("hotfolderprint");
  if (!details || !details->install_location) return std::nullopt;
  const fs::path program = fs::path(*details->install_location) / program_name;
  if (!runnable(program)) return std::nullopt;
  return program;
}

std::optional<fs::path> usual_copy() {
  for (const char* candidate : usual_copies)
    if (runnable(candidate)) return fs::path(candidate);
  return std::nullopt;
}

}  // namespace

void start_hot_folder_print() {
  // This check comes first so that a second copy is not started.
  if (software::hot_folder_print_running()) return;
  auto program = installed_copy();
  if (!program) program = usual_copy();
  if (!program) return;
  platform::process::Options options;
  options.no_window = false;
  // The program starts in its own folder, so files it opens by relative name are looked up there.
  options.working_dir = program->parent_path();
  (void)platform::process::spawn_detached(program->string(), {}, options);
}

}  // namespace quorix::camera
