// Loaded with LD_PRELOAD into a WebKitGTK program: the UI process's own clock on the
// script-message bridge, since the page's clock counts whole milliseconds. Stamps each
// message as the program decodes it (jsc_value_to_json) and each reply as it is returned
// (webkit_script_message_reply_return_value), and writes "a|r <ns>" lines to
// $BENCH_CLOCK_FILE once $BENCH_CLOCK_EVENTS stamps are taken.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Stamp {
  char kind;
  long long ns;
};

std::size_t wanted() {
  static const std::size_t count = [] {
    const char* text = std::getenv("BENCH_CLOCK_EVENTS");
    return static_cast<std::size_t>(text ? std::atoll(text) : 0);
  }();
  return count;
}

void stamp(char kind) {
  // Both stamps come from the main loop, and the stamps are kept in memory reserved at once.
  static std::vector<Stamp> all = [] {
    std::vector<Stamp> v;
    v.reserve(wanted());
    return v;
  }();
  if (all.size() == wanted()) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  all.push_back({kind, now.tv_sec * 1'000'000'000LL + now.tv_nsec});
  if (all.size() != wanted()) return;
  // Written under a second name, then renamed: whoever waits for the file sees it whole.
  const char* name = std::getenv("BENCH_CLOCK_FILE");
  if (!name) return;
  const std::string part = std::string(name) + ".part";
  FILE* out = std::fopen(part.c_str(), "wx");
  if (!out) return;
  for (const Stamp& s : all) std::fprintf(out, "%c %lld\n", s.kind, s.ns);
  if (std::fclose(out) == 0) std::rename(part.c_str(), name);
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
