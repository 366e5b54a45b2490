// What a child handle does the same way on every system: lines cut from its output, and
// run() on top of it.
#include "platform/process.hpp"

#include <algorithm>
#include <utility>

namespace quorix::platform::process {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// run() takes from the pipes, once the program has ended, at most what they can hold
// (1 MiB at most on Linux, 64 KiB as created on Windows), not what a descendant goes on
// writing.
constexpr std::size_t leftover_limit = std::size_t{1} << 20;
// Without a time-out, run() waits in slices of this length; a read returns early anyway
// when output arrives or the program ends.
constexpr milliseconds idle_slice{1000};
// A killed program is gone at once; this only bounds the wait for the system to say so.
constexpr milliseconds kill_grace{5000};

milliseconds left_until(Clock::time_point deadline) {
  return std::max(milliseconds::zero(), std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

Line whole_line(std::string text) {
  if (text.ends_with('\r')) text.pop_back();
  return {Line::Status::line, std::move(text), false};
}

// The next line of `pending` when it holds a whole one, or the start of a line that has
// grown past `max_line`.
std::optional<Line> take_line(std::string& pending, std::size_t max_line, bool& cutting) {
  const auto feed = pending.find('\n');
  if (feed != std::string::npos && feed <= max_line) {
    auto text = pending.substr(0, feed);
    pending.erase(0, feed + 1);
    return whole_line(std::move(text));
  }
  if (std::min(feed, pending.size()) <= max_line) return std::nullopt;
  Line cut{Line::Status::line, pending.substr(0, max_line), true};
  pending.erase(0, max_line);
  cutting = true;
  return cut;
}

}  // namespace

Child::Clock::time_point Child::deadline_after(milliseconds limit) {
  return Clock::now() + std::clamp(limit, milliseconds::zero(), milliseconds(std::chrono::hours(24 * 365)));
}

bool Child::skip_cut_line() {
  if (!cutting_) return true;
  const auto feed = out_.find('\n');
  if (feed == std::string::npos) {
    out_.clear();
    return false;
  }
  out_.erase(0, feed + 1);
  cutting_ = false;
  return true;
}

Child::Child(std::unique_ptr<System, Drop> system, const ChildOptions& options)
    : system_(std::move(system)), max_line_(options.max_line) {}

Line Child::read_line(milliseconds limit) {
  const auto deadline = deadline_after(limit);
  while (true) {
    if (skip_cut_line()) {
      if (auto line = take_line(out_, max_line_, cutting_)) return *line;
      if (!output_open()) return out_.empty() ? Line{Line::Status::ended, {}, false} : whole_line(std::exchange(out_, {}));
    } else if (!output_open()) {
      cutting_ = false;
      continue;
    }
    if (Clock::now() >= deadline) return {};
    pull(deadline, false);
    if (err_.size() > kept_errors) err_.resize(kept_errors);
  }
}

Received Child::read(milliseconds limit) {
  if (out_.empty() && err_.empty() && (output_open() || errors_open())) pull(deadline_after(limit), true);
  cutting_ = false;
  return {std::exchange(out_, {}), std::exchange(err_, {})};
}

std::expected<Output, std::string> run(const std::string& program, const std::vector<std::string>& args,
                                       const Options& options) {
  auto child = Child::start(program, args,
                            {.working_dir = options.working_dir,
                             .no_window = options.no_window,
                             .env = options.env,
                             .error_stream = ErrorStream::capture});
  if (!child) return std::unexpected(child.error());
  child->close_input();

  Output result;
  auto keep = [&result](Received got) {
    result.out += got.out;
    result.err += got.err;
  };
  const auto deadline = options.timeout ? std::optional(Clock::now() + *options.timeout) : std::nullopt;

  // Output is read until the program ends; a descendant that keeps the pipes open (a
  // server the tool started) does not hold the caller up.
  std::optional<int> code;
  while (!(code = child->wait(milliseconds::zero()))) {
    if (deadline && Clock::now() >= *deadline) {
      child->kill();
      (void)child->wait(kill_grace);
      result.timed_out = true;
      break;
    }
    keep(child->read(deadline ? left_until(*deadline) : idle_slice));
  }
  for (std::size_t taken = 0; taken < leftover_limit;) {
    auto got = child->read(milliseconds::zero());
    if (got.out.empty() && got.err.empty()) break;
    taken += got.out.size() + got.err.size();
    keep(std::move(got));
  }
  result.exit_code = result.timed_out ? -1 : *code;
  return result;
}

}  // namespace quorix::platform::process
