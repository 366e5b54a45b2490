// Stand-in for Windows' getmac, for the launcher's call `getmac /fo csv /nh`.
// QUORIX_SIM_MACS lists the adapters' addresses, ";"-separated, in the tool's form
// (00-1A-2B-3C-4D-5E); "N/A" stands for a disconnected adapter. Unset or empty: no
// adapter, no output.
#include "console.hpp"

int main() {
  using namespace quorix::sim;
  const auto args = arguments();
  if (args != std::vector<std::string>{"/fo", "csv", "/nh"}) {
    line(stderr, "ERROR: Invalid argument or option - \"" + (args.empty() ? std::string() : args[0]) + "\".");
    return 1;
  }
  int n = 0;
  for (const auto& mac : split_list(variable(L"QUORIX_SIM_MACS").value_or(""))) {
    ++n;
    if (mac == "N/A") {
      line(stdout, "\"N/A\",\"Media disconnected\"");
      continue;
    }
    char device[64];
    std::snprintf(device, sizeof device, "{7A1B2C3D-0000-4000-8000-%012d}", n);
    line(stdout, "\"" + mac + "\",\"\\Device\\Tcpip_" + device + "\"");
  }
  return 0;
}
