// Starts a program and prints the milliseconds until the screen shows at least N pixels
// of a colour (the login page's brand violet), i.e. until the page is first painted.
//   bench_first_paint RRGGBB MIN_PIXELS [--region X,Y,W,H] -- PROGRAM [ARGS...]
// prints "<ms> <pid> <X,Y,W,H>": the time, the program's process, and the rectangle around
// the matching pixels. Without a region the whole screen is read at each look, which costs a
// core's worth of copying on a large screen; a warm-up run finds the rectangle, and timed
// runs given --region read only that part, so that the probe takes next to nothing from
// the programs it times and can look every millisecond.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

bool parse_region(const char* text, Rect& r) {
  return std::sscanf(text, "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) == 4 && r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 3;
  Rect region;
  bool limited = false;
  if (argc > 5 && std::strcmp(argv[3], "--region") == 0) {
    if (!parse_region(argv[4], region)) {
      std::fprintf(stderr, "bad region: %s\n", argv[4]);
      return 2;
    }
    limited = true;
    first = 5;
  }
  if (argc < first + 2 || std::string(argv[first]) != "--") {
    std::fprintf(stderr, "usage: bench_first_paint RRGGBB MIN_PIXELS [--region X,Y,W,H] -- PROGRAM [ARGS...]\n");
    return 2;
  }
  unsigned long rgb = std::strtoul(argv[1], nullptr, 16);
  long min_pixels = std::strtol(argv[2], nullptr, 10);
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  Window root = DefaultRootWindow(d);
  XWindowAttributes attr;
  XGetWindowAttributes(d, root, &attr);
  if (!limited) region = {0, 0, attr.width, attr.height};
  region.w = std::min(region.w, attr.width - region.x);
  region.h = std::min(region.h, attr.height - region.y);
  if (region.w <= 0 || region.h <= 0) {
    std::fprintf(stderr, "region outside the screen\n");
    return 2;
  }
  const auto interval = std::chrono::milliseconds(limited ? 1 : 5);

  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execvp(argv[first + 1], argv + first + 1);
    _exit(127);
  }
  auto near = [&](unsigned long p) {
    auto ch = [](unsigned long v, int s) { return static_cast<int>((v >> s) & 0xFF); };
    return std::abs(ch(p, 16) - ch(rgb, 16)) < 12 && std::abs(ch(p, 8) - ch(rgb, 8)) < 12 &&
           std::abs(ch(p, 0) - ch(rgb, 0)) < 12;
  };
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    XImage* img = XGetImage(d, root, region.x, region.y, region.w, region.h, AllPlanes, ZPixmap);
    long count = 0;
    std::vector<int> per_row(static_cast<std::size_t>(region.h), 0);
    for (int y = 0; img && y < region.h; y += 2)
      for (int x = 0; x < region.w; x += 2)
        if (near(XGetPixel(img, x, y))) {
          ++count;
          ++per_row[static_cast<std::size_t>(y)];
        }
    if (count >= min_pixels / 4) {
      auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      // The rectangle to watch: the rows that hold at least half as many matching pixels as
      // the fullest row (the button, not a small icon of the same colour elsewhere), and the
      // matching pixels' extent in them, with a margin, in screen coordinates.
      const int fullest = *std::max_element(per_row.begin(), per_row.end());
      int left = region.w, top = region.h, right = -1, bottom = -1;
      for (int y = 0; y < region.h; y += 2) {
        if (per_row[static_cast<std::size_t>(y)] * 2 < fullest) continue;
        top = std::min(top, y), bottom = std::max(bottom, y);
        for (int x = 0; x < region.w; x += 2)
          if (near(XGetPixel(img, x, y))) left = std::min(left, x), right = std::max(right, x);
      }
      XDestroyImage(img);
      const int margin = 24;
      const int x0 = std::max(0, region.x + left - margin), y0 = std::max(0, region.y + top - margin);
      const int x1 = std::min(attr.width, region.x + right + margin),
                y1 = std::min(attr.height, region.y + bottom + margin);
      std::printf("%.0f %d %d,%d,%d,%d\n", ms, pid, x0, y0, x1 - x0, y1 - y0);
      return 0;
    }
    if (img) XDestroyImage(img);
    std::this_thread::sleep_for(interval);
  }
  std::printf("timeout %d -\n", pid);
  return 1;
}
