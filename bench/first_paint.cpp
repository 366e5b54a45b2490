// Starts a program and prints the milliseconds until the screen shows at least N pixels
// of a colour (the login page's brand violet), i.e. until the page is first painted.
//   bench_first_paint RRGGBB MIN_PIXELS -- PROGRAM [ARGS...]   (prints "<ms> <pid>")
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 5 || std::string(argv[3]) != "--") {
    std::fprintf(stderr, "usage: bench_first_paint RRGGBB MIN_PIXELS -- PROGRAM [ARGS...]\n");
    return 2;
  }
  unsigned long rgb = std::strtoul(argv[1], nullptr, 16);
  long min_pixels = std::strtol(argv[2], nullptr, 10);
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  Window root = DefaultRootWindow(d);
  XWindowAttributes attr;
  XGetWindowAttributes(d, root, &attr);

  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  auto near = [&](unsigned long p) {
    auto ch = [](unsigned long v, int s) { return static_cast<int>((v >> s) & 0xFF); };
    return std::abs(ch(p, 16) - ch(rgb, 16)) < 12 && std::abs(ch(p, 8) - ch(rgb, 8)) < 12 &&
           std::abs(ch(p, 0) - ch(rgb, 0)) < 12;
  };
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    XImage* img = XGetImage(d, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
    long count = 0;
    for (int y = 0; img && y < attr.height && count < min_pixels; y += 2)
      for (int x = 0; x < attr.width && count < min_pixels; x += 2) count += near(XGetPixel(img, x, y));
    if (img) XDestroyImage(img);
    if (count >= min_pixels / 4) {
      auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      std::printf("%.0f %d\n", ms, pid);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("timeout %d\n", pid);
  return 1;
}
