#pragma once
// The programs the launcher started and that still run, so that the Library can show a
// game as running and a second press does not start a second copy.
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace quorix::software::launched {

// Notes a started program under its expanded path and the path as the caller wrote it.
void remember(const std::string& expanded, const std::string& asked, platform::process::Started started);

// Whether a program started from this expanded path still runs.
bool running(const std::string& expanded);

// The paths, as their callers wrote them, of the started programs that still run.
std::vector<std::string> running_paths();

}  // namespace quorix::software::launched
