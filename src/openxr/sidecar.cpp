#include "openxr/sidecar.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string_view>
#include <thread>

#include "openxr/line_protocol.hpp"
#include "openxr/messages.hpp"
#include "openxr/runtime_loader.hpp"
#include "openxr/session.hpp"
#include "openxr/timing.hpp"

namespace quorix::openxr {

namespace {

constexpr int retry_seconds = 2;

// One write and one flush per line, so that the reader never sees half of one.
void write_whole(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void diagnostic(const std::string& text) { write_whole(stderr, messages::sidecar_prefix + text + "\n"); }

// The parent holds our standard input open for as long as it lives: its end means the
// parent is gone, and the sidecar goes with it.
void watch_parent() {
  std::array<char, 256> buffer{};
  while (std::fread(buffer.data(), 1, buffer.size(), stdin) > 0) {
  }
  std::_Exit(0);
}

}  // namespace

bool sidecar_requested(const std::vector<std::string>& args) {
  return std::ranges::find(args, std::string_view(sidecar_argument)) != args.end();
}

void run_sidecar() {
  std::thread(watch_parent).detach();
  const AttemptOutput out{.line = [](const std::string& line) { write_whole(stdout, line); }, .diagnostic = diagnostic};
  for (;;) {
    {
      auto loader = load_loader();
      std::expected<void, std::string> ended = std::unexpected(loader ? std::string() : loader.error());
      if (loader) ended = run_attempt(*loader, out);
      if (!ended) diagnostic(ended.error());
    }
    write_whole(stdout, std::string(reset_line) + "\n");
    std::this_thread::sleep_for(retry_seconds * openxr_second());
  }
}

}  // namespace quorix::openxr
