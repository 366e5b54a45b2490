// The tracker mouse against the simulated runtime and an X server, in one run:
// - one pointer update with 4 calibrated walls (pose read, ray test, cursor move);
// - the time from a pose change in the scene file to the X server's pointer moving there,
//   with the tracker loop running.
// LOCALAPPDATA must hold a SteamVR copy whose vrserver.exe runs, DISPLAY a 1920x1080 X
// server (bench/pointer.sh sets both up).
//   bench_pointer [ROUNDS=2000] [MOVES=60]
// Prints "update <median µs> <p99 µs>" and "latency <median ms> <p99 ms>".
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "mouse/calibration.hpp"
#include "mouse/loop_hooks.hpp"
#include "mouse/pointer.hpp"
#include "vr/connection.hpp"
#include "vr/loop.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

void report(const char* name, std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
  };
  std::printf("%s %.2f %.2f\n", name, at(0.5), at(0.99));
}

fs::path steamvr_root() { return fs::path(std::getenv("LOCALAPPDATA")) / "Quorix" / "SteamVR"; }

// The pointer tracker 1 m in front of the first wall, aiming along -Z at pixel (px, py).
void aim(int px, int py) {
  const double x = -1 + 2.0 * (px + 0.5) / 1920, y = 2.0625 - 1.125 * (py + 0.5) / 1080;
  const json scene = {{"chaperone_calibration", 1},
                      {"devices", {{{"index", 0}, {"class", 3}, {"serial", "PTR"}, {"position", {x, y, -1}}}}}};
  const fs::path temporary = steamvr_root() / "sim_scene.json.new";
  std::ofstream(temporary) << scene.dump();
  fs::rename(temporary, steamvr_root() / "sim_scene.json");
}

// Four walls one behind the other, all calibrated with the pointer's Z axis facing the room;
// the nearest, listed last, is the one hit, so every update tests all four.
void write_calibration() {
  json monitors = json::array();
  for (int i = 0; i < 4; ++i) {
    const double z = -5 + i;
    json points = json::array(), normals = json::array();
    for (double x : {-0.5, 0.0, 0.5}) {
      points.push_back({{"x", x}, {"y", 1.5}, {"z", z}});
      normals.push_back({{"x", 0}, {"y", 0}, {"z", 1}});
    }
    monitors.push_back({{"monitor_id", "wall-" + std::to_string(i)}, {"points", points}, {"normals", normals}});
  }
  const json file = {{"version", 2}, {"monitors", monitors}, {"forward_axis", 5}, {"tip_offset", {0, 0, 0}}};
  fs::create_directories(fs::path(std::getenv("APPDATA")) / "Quorix");
  std::ofstream(fs::path(std::getenv("APPDATA")) / "Quorix" / "calibration.json") << file.dump(2);
}

bool pointer_at(Display* d, int x, int y) {
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return std::abs(rx - x) <= 1 && std::abs(ry - y) <= 1;
}

}  // namespace

int main(int argc, char** argv) {
  namespace mouse = quorix::mouse;
  const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
  const int moves = argc > 2 ? std::max(5, std::atoi(argv[2])) : 60;
  write_calibration();
  aim(960, 540);
  if (auto opened = quorix::vr::open_connection(); !opened) {
    std::fprintf(stderr, "%s\n", opened.error().c_str());
    return 1;
  }
  const auto loaded = mouse::load_calibration();
  if (!loaded || !*loaded || !mouse::set_mouse_control(true, 0)) {
    std::fprintf(stderr, "calibration not loaded\n");
    return 1;
  }
  std::vector<double> updates;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    if (!mouse::update_pointer()) {
      std::fprintf(stderr, "the pointer update moved nothing\n");
      return 1;
    }
    updates.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report("update", updates);

  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  mouse::install_loop_hooks();
  quorix::vr::start_tracker_loop();
  std::vector<double> latencies;
  for (int i = 0; i < moves; ++i) {
    const int x = i % 2 ? 400 : 1500, y = i % 2 ? 300 : 800;
    // Start at a random point of the loop's cycle, as a real pose change would.
    std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 16000 + 20000));
    const auto start = Clock::now();
    aim(x, y);
    while (!pointer_at(d, x, y)) {
      if (Clock::now() - start > std::chrono::seconds(2)) {
        std::fprintf(stderr, "the pointer did not reach %d,%d\n", x, y);
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  report("latency", latencies);
  XCloseDisplay(d);
  std::fflush(stdout);
  std::_Exit(0);  // the tracker loop thread runs for the life of the process
}
