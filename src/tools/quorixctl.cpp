// quorixctl: the command bridge from the command line.
//   quorixctl commands                      lists the registered commands
//   quorixctl [--events] invoke NAME [JSON]  runs one command and prints its result
//   --follow SECONDS                        keeps printing events that long after the result
//                                           (at most an hour), for commands that start a stream
#include <charconv>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "app/command_table.hpp"
#include "app/process_end.hpp"
#include "app/wiring.hpp"
#include "base/bounded_json.hpp"
#include "base/events.hpp"
#include "bridge/dispatch.hpp"
#include "openxr/manager.hpp"
#include "platform/command_line.hpp"

namespace {

// Bad usage exits with 2, as do unreadable arguments, while a failed command exits with 1.
int usage() {
  std::cerr << "usage: quorixctl commands\n"
               "       quorixctl [--events [--follow SECONDS]] invoke NAME ['JSON-ARGS']\n";
  return 2;
}

void write_all(FILE* f, const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), f);
  std::fflush(f);
}

}  // namespace

static int run(int argc, char** argv) {
  using namespace quorix;
  const auto words = platform::command_line(argc, argv);
  // The sidecar request is honoured before the command table is wired.
  if (openxr::sidecar_requested(words)) openxr::run_sidecar();
  app::wire(app::Host::command_line);
  std::vector<std::string> rest;
  bool events = false;
  int follow_seconds = 0;
  constexpr int max_follow_seconds = 3600;
  // Index 0 holds the program name. Flags may appear anywhere, and every other word, in order,
  // goes to rest.
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& a = words[i];
    if (a == "--events") {
      events = true;
    } else if (a == "--follow" && i + 1 < words.size()) {
      const std::string& n = words[++i];
      // The whole number must parse and lie in 0..3600, otherwise usage is printed.
      if (std::from_chars(n.data(), n.data() + n.size(), follow_seconds).ec != std::errc() || follow_seconds < 0 ||
          follow_seconds > max_follow_seconds)
        return usage();
    } else {
      rest.push_back(a);
    }
  }
  if (rest.empty()) return usage();

  const auto& table = app::command_table();
  if (rest[0] == "commands" && rest.size() == 1) {
    for (const auto& name : table.names()) std::cout << name << '\n';
    return 0;
  }
  // Only "invoke NAME" or "invoke NAME JSON" remain valid, that is 2 or 3 words.
  if (rest[0] != "invoke" || rest.size() < 2 || rest.size() > 3) return usage();

  json args = json::object();
  if (rest.size() == 3) {
    // The arguments are parsed under the bridge_message limits; a failure yields a discarded value
    // instead of throwing.
    args = bounded_json::parse_or_discarded(rest[2], bounded_json::bridge_message);
    if (args.is_discarded()) {
      std::cerr << "quorixctl: the arguments are not valid JSON\n";
      return 2;
    }
  }

  if (events) {
    // Each event is written to stderr as one JSON line, so stdout carries only the command's
    // result.
    events::sink().subscribe([](const std::string& name, const ordered_json& payload) {
      ordered_json line;
      line["event"] = name;
      line["payload"] = payload;
      write_all(stderr, line.dump() + "\n");
    });
  }

  std::promise<bridge::Result> promise;
  auto future = promise.get_future();
  bridge::Dispatcher dispatcher(
      table, [](std::function<void()> task) { task(); }, ThreadPool::shared());
  dispatcher.dispatch(rest[1], std::move(args), [&](bridge::Result r) { promise.set_value(std::move(r)); });
  // This blocks until the completion callback has set the promise, from whichever thread it runs
  // on.
  auto result = future.get();
  // The sleep keeps the process and its event subscription alive after the result, so events of a
  // started stream still reach stderr.
  if (events && follow_seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(follow_seconds));

  if (!result) {
    write_all(stderr, result.error() + "\n");
    return 1;
  }
  // Raw bytes go to stdout unchanged, with no trailing newline; a JSON result is printed with one.
  if (auto* raw = std::get_if<bridge::RawBytes>(&*result)) {
    std::fwrite(raw->bytes.data(), 1, raw->bytes.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  write_all(stdout, std::get<ordered_json>(*result).dump() + "\n");
  return 0;
}

// The exit code from run goes to end_process instead of being returned.
int main(int argc, char** argv) { quorix::app::end_process(run(argc, argv)); }
