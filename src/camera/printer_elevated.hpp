#pragma once
// Installing driver files needs administrator rights that the user grants once per kind of
// file: one PowerShell run raised through UAC installs every INF file (pnputil), another
// runs every setup program.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quorix::camera {

enum class BatchKind { inf, setup };

// The script that installs `items`, logging to `log`, and exits with its failure count.
std::string elevated_script(BatchKind kind, const std::filesystem::path& log,
                            const std::vector<std::filesystem::path>& items);

// The PowerShell command that runs `script` raised and prints its exit code.
std::string elevation_command(const std::filesystem::path& script);

// Writes the script into the private work folder and runs it raised. Nothing on success;
// otherwise the error entry: UAC could not be asked, was refused, or the script counted
// failures (then with the last lines of its log).
std::expected<void, std::string> run_elevated_batch(BatchKind kind, const std::filesystem::path& work,
                                                    const std::vector<std::filesystem::path>& items);

}  // namespace quorix::camera
