#pragma once
// The sidecar: this same program started with --openxr-sidecar by the main process, which
// reads the tracker buttons through OpenXR and writes them as lines on its standard output.
#include <string>
#include <vector>

namespace quorix::openxr {

inline constexpr const char* sidecar_argument = "--openxr-sidecar";

// Whether any of the program's arguments (its own path included) asks for the sidecar.
bool sidecar_requested(const std::vector<std::string>& args);

// Runs the sidecar until its standard input ends, then ends the process; never returns.
[[noreturn]] void run_sidecar();

}  // namespace quorix::openxr
