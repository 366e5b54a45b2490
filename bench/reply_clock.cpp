// Loaded with LD_PRELOAD into a WebKitGTK program: the UI process's own clock on the
// script-message bridge, since the page's clock counts whole milliseconds. Stamps each
// message as the program decodes it (jsc_value_to_json) and each reply as it is returned
// (webkit_script_message_reply_return_value), and writes "a|r <ns>" lines to
// $BENCH_CLOCK_FILE once $BENCH_CLOCK_EVENTS stamps are taken.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Stamp {
  char kind;
  long long ns;
};

std::vector<Stamp>& stamps() {
  static std::vector<Stamp> all = [] {
    std::vector<Stamp> v;
    const char* count = std::getenv("BENCH_CLOCK_EVENTS");
    v.reserve(static_cast<size_t>(count ? std::atoll(count) : 0));
    return v;
  }();
  return all;
}

void stamp(char kind) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  auto& all = stamps();
  if (all.size() == all.capacity()) return;
  all.push_back({kind, now.tv_sec * 1'000'000'000LL + now.tv_nsec});
  if (all.size() != all.capacity()) return;
  const char* name = std::getenv("BENCH_CLOCK_FILE");
  FILE* out = name ? std::fopen(name, "wx") : nullptr;
  if (!out) return;
  for (const Stamp& s : all) std::fprintf(out, "%c %lld\n", s.kind, s.ns);
  std::fclose(out);
}

template <typename F>
F next(const char* symbol) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" char* jsc_value_to_json(void* value, unsigned indent) {
  static auto real = next<char* (*)(void*, unsigned)>("jsc_value_to_json");
  stamp('a');
  return real(value, indent);
}

extern "C" void webkit_script_message_reply_return_value(void* reply, void* value) {
  static auto real = next<void (*)(void*, void*)>("webkit_script_message_reply_return_value");
  stamp('r');
  real(reply, value);
}
