// Stand-in for Windows' tasklist, for the query the launcher makes:
//   tasklist /FI "IMAGENAME eq NAME" [/NH]
// It lists the running processes whose image name equals NAME without regard to case,
// one row per process shaped like the real tool's table (memory in K); with no match, the
// real tool's INFO line. Without /NH the column headers come first.
#include "console.hpp"
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace {

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// "IMAGENAME eq NAME", the words in any case.
std::optional<std::string> image_name(const std::string& filter) {
  const std::string prefix = "imagename eq ";
  if (lower(filter.substr(0, prefix.size())) != prefix) return std::nullopt;
  return filter.substr(prefix.size());
}

}  // namespace

int main() {
  using namespace quorix::sim;
  const auto args = arguments();
  std::optional<std::string> name;
  bool header = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = lower(args[i]);
    if (arg == "/fi" && i + 1 < args.size()) name = image_name(args[++i]);
    if (arg == "/nh") header = false;
  }
  if (!name || name->empty()) {
    line(stderr, "ERROR: Invalid argument/option.");
    line(stderr, "Type \"TASKLIST /?\" for usage.");
    return 1;
  }
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    const std::string image = utf8(entry.szExeFile);
    if (lower(image) != lower(*name)) continue;
    if (!found) {
      line(stdout, "");
      if (header) {
        line(stdout, "Image Name                     PID Session Name        Session#    Mem Usage");
        line(stdout, "========================= ======== ================ =========== ============");
      }
    }
    found = true;
    std::printf("%-25.25s %8lu %-16s %11d %12s\r\n", image.c_str(), entry.th32ProcessID, "Console", 1, "10 240 K");
  }
  ::CloseHandle(snapshot);
  if (!found) line(stdout, "INFO: No tasks are running which match the specified criteria.");
  return 0;
}
