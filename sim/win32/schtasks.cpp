// Stand-in for Windows' schtasks, for the launcher's call `schtasks /Run /TN NAME`.
// QUORIX_SIM_SCHTASKS_TASKS lists the scheduled tasks that exist (";"-separated). Running
// one appends "run NAME" to the file named by QUORIX_SIM_SCHTASKS_LOG (when set); it
// starts nothing.
#include "console.hpp"

int main() {
  using namespace quorix::sim;
  const auto args = arguments();
  if (args.size() != 3 || args[0] != "/Run" || args[1] != "/TN") {
    line(stderr, "ERROR: Invalid argument/option - '" + (args.empty() ? std::string() : args[0]) + "'.");
    return 1;
  }
  for (const auto& task : split_list(variable(L"QUORIX_SIM_SCHTASKS_TASKS").value_or(""))) {
    if (task != args[2]) continue;
    if (auto log = variable(L"QUORIX_SIM_SCHTASKS_LOG")) {
      if (std::FILE* f = std::fopen(log->c_str(), "ab")) {
        std::fprintf(f, "run %s\n", task.c_str());
        std::fclose(f);
      }
    }
    line(stdout, "SUCCESS: Attempted to run the scheduled task \"" + task + "\".");
    return 0;
  }
  line(stderr, "ERROR: The system cannot find the file specified.");
  return 1;
}
