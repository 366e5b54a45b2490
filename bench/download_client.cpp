// Downloads a URL through the launcher's download step, with every download_progress
// event serialised as the loopback host does for its event stream and written out.
//   bench_download_client URL DEST   prints "<seconds> <events>"
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "base/events.hpp"
#include "software/download.hpp"

int main(int argc, char** argv) {
  using namespace quorix;
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_download_client URL DEST\n");
    return 2;
  }
  int sink = ::open("/dev/null", O_WRONLY);
  std::mutex m;
  std::string pending;
  std::uint64_t count = 0;
  events::sink().subscribe([&](const std::string& name, const ordered_json& payload) {
    ordered_json message;
    message["event"] = name;
    message["payload"] = payload;
    std::lock_guard lock(m);
    pending += "data: " + message.dump() + "\n\n";
    ++count;
    if (pending.size() > 64 * 1024) {
      (void)::write(sink, pending.data(), pending.size());
      pending.clear();
    }
  });
  auto start = std::chrono::steady_clock::now();
  auto r = software::download_file("bench", argv[1], argv[2]);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!r) {
    std::fprintf(stderr, "download failed: %s\n", r.error().c_str());
    return 1;
  }
  std::printf("%.3f %llu\n", seconds, static_cast<unsigned long long>(count));
  return 0;
}
