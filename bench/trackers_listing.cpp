// One tracker listing of 64 devices through the loaded runtime module, against the bare
// 64-pose call on the same module in the same run. LOCALAPPDATA must hold a SteamVR copy whose
// vrserver.exe runs (bench/trackers.sh sets that up).
//   bench_trackers_listing [ROUNDS=2000]
// Prints "listing <median µs> <p99 µs>" and "poses <median µs> <p99 µs>".
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vr/connection.hpp"
#include "vr/devices.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* name, std::vector<double>& micros) {
  std::sort(micros.begin(), micros.end());
  const auto at = [&](double q) {
    return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
  };
  std::printf("%s %.1f %.1f\n", name, at(0.5), at(0.99));
}

template <class Body>
std::vector<double> time_rounds(int rounds, Body body) {
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(rounds));
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    body();
    out.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  namespace vr = quorix::vr;
  const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
  auto first = vr::list_trackers();
  if (!first) {
    std::fprintf(stderr, "%s\n", first.error().c_str());
    return 1;
  }
  if (first->size() != vr::api::max_devices) {
    std::fprintf(stderr, "expected 64 trackers, listed %zu\n", first->size());
    return 1;
  }
  auto listing = time_rounds(rounds, [] {
    if (!vr::list_trackers()) std::abort();
  });
  auto poses = time_rounds(rounds, [] {
    vr::with_connection([](vr::Connection& c) {
      std::array<vr::api::Pose, vr::api::max_devices> p{};
      c.system->get_device_to_absolute_tracking_pose(vr::api::universe_standing, 0.0f, p.data(), vr::api::max_devices);
    });
  });
  report("listing", listing);
  report("poses", poses);
  return 0;
}
