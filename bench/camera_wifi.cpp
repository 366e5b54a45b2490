// Time from a shot to its file in the save folder over Wi-Fi (the downloader against the
// stand-in camera, found by multicast DNS), against a plain copy of a file of the same size.
//   bench_camera_wifi CAMERA_PROGRAM SIZE_BYTES RUNS
// Run it inside a network namespace whose loopback carries multicast (bench/camera.sh does).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "base/events.hpp"
#include "camera/wifi_downloader.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void http_get(unsigned short port, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) throw std::runtime_error("connect");
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
    throw std::runtime_error("write");
  char buffer[4096];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
  ::close(fd);
}

// Sorts a copy and returns the upper middle value, so four values give v[2]. RUNS must be at least
// 1 for there to be a value.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: bench_camera_wifi CAMERA_PROGRAM SIZE_BYTES RUNS\n";
    return 2;
  }
  const std::size_t size = std::stoul(argv[2]);
  const int runs = std::stoi(argv[3]);
  // The process id in the name keeps concurrent runs from sharing a work folder.
  const fs::path work = fs::temp_directory_path() / ("quorix-bench-wifi-" + std::to_string(::getpid()));
  fs::create_directories(work / "photos");

  int out[2];
  if (::pipe(out) != 0) return 1;
  // The child's standard output becomes the pipe, so the port line the camera program prints
  // arrives on out[0].
  const pid_t camera = ::fork();
  if (camera == 0) {
    ::dup2(out[1], 1);
    ::execl(argv[1], argv[1], "--txt", "md=Canon EOS R6", "--poll-hold", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  // Reads byte by byte up to the first newline, so nothing after the port line is consumed. The
  // port is the number after the first ':' in that line.
  for (char c; ::read(out[0], &c, 1) == 1 && c != '\n';) line += c;
  const unsigned short port = static_cast<unsigned short>(std::stoi(line.substr(line.find(':') + 1)));

  std::mutex mutex;
  std::condition_variable arrived;
  int photos = 0, connected = 0;
  // Runs on the downloader's thread. It counts "photo" and "camera_connected" events from the JSON
  // text in payload["raw"] under the mutex, then wakes the waits below.
  quorix::events::sink().subscribe([&](const std::string&, const quorix::ordered_json& payload) {
    const auto raw = quorix::ordered_json::parse(payload["raw"].get<std::string>());
    std::lock_guard lock(mutex);
    if (raw["event"] == "photo") ++photos;
    if (raw["event"] == "camera_connected") ++connected;
    arrived.notify_all();
  });
  namespace wifi = quorix::camera::wifi;
  wifi::set_hooks({[] { return false; }, [&] { return (work / "photos").string(); }});
  const auto discovery_started = Clock::now();
  wifi::start();
  {
    std::unique_lock lock(mutex);
    // Discovery time covers the wait from start() until the first camera_connected event, up to 30
    // s.
    if (!arrived.wait_for(lock, std::chrono::seconds(30), [&] { return connected > 0; })) return 1;
  }
  const double discovery_s = std::chrono::duration<double>(Clock::now() - discovery_started).count();

  std::vector<double> wifi_ms, copy_ms;
  const std::string source(size, 'x');
  std::ofstream(work / "source.bin", std::ios::binary) << source;
  for (int i = 0; i < runs; ++i) {
    const auto shot = Clock::now();
    http_get(port, "/sim/shoot?name=IMG_" + std::to_string(i) + ".JPG&size=" + std::to_string(size));
    std::unique_lock lock(mutex);
    // Shot i is done once photos exceeds i, meaning its photo event has arrived. Exits with 1
    // after 60 s.
    if (!arrived.wait_for(lock, std::chrono::seconds(60), [&] { return photos > i; })) return 1;
    wifi_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - shot).count());
    // Released before the copy so the event handler is not held up while the copy is timed.
    lock.unlock();

    const auto copy_started = Clock::now();
    fs::copy_file(work / "source.bin", work / ("copy_" + std::to_string(i) + ".bin"));
    copy_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - copy_started).count());
  }
  std::printf("discovery %.2f s; %zu bytes, %d shots: shot to file %.2f ms (median), plain copy %.2f ms (median)\n",
              discovery_s, size, runs, median(wifi_ms), median(copy_ms));

  // Stops the downloader before killing the camera, then reaps the camera and deletes the work
  // folder with all copies and photos.
  wifi::stop();
  ::kill(camera, SIGKILL);
  ::waitpid(camera, nullptr, 0);
  fs::remove_all(work);
  return 0;
}
