#pragma once
// What SteamCMD's console lines mean for the operator: a phase in French, a percentage that
// never goes down, and the sizes of the download.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::software {

// The phase a lower-cased line announces (self-update lines aside), or nothing.
std::optional<std::string_view> phase_of(std::string_view lower_line);

// Lines of SteamCMD updating itself: they begin with "[" or carry one of its phrases.
bool is_self_update(std::string_view line, std::string_view lower_line);

// The percentage a line gives in the phase: base + p × span ÷ 100 (at most 99), p being
// the number after "progress: " on an "update state" line (0 to 100, 0 when it is not a
// number), else 0. Nothing for a phase without a base (SteamCMD updating itself).
std::optional<int> percentage_of(std::string_view phase, std::string_view line, std::string_view lower_line);

// The two byte counts of "(done / total)" on the line, when both are numbers and the total
// is not 0.
std::optional<std::pair<std::uint64_t, std::uint64_t>> byte_counts_of(std::string_view line);

// "512 Mo" under 1 000 000 000 bytes, "2,00 Go" from there.
std::string format_size(std::uint64_t bytes);

// What one line asks the install to send, in order.
struct ProgressReport {
  enum class Kind {
    installing,  // install_event "installing" with `message`
    percent,     // download_progress of `percent` out of 100 with `message`
    terminate,   // SteamCMD is done but lingers: end it
  };
  Kind kind;
  std::string message;
  int percent = 0;
  bool operator==(const ProgressReport&) const = default;
};

// Follows one SteamCMD run line by line.
class SteamCmdProgress {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kept_lines = 15;

  // Takes one line as received (it is trimmed here).
  std::vector<ProgressReport> on_line(std::string_view raw, Clock::time_point now = Clock::now());

  bool success_seen() const { return success_at_.has_value(); }
  // SteamCMD printed its success line more than 5 s before `now` and is still running.
  bool lingering_after_success(Clock::time_point now) const;
  // The last lines received, oldest first.
  const std::deque<std::string>& recent_lines() const { return recent_; }

 private:
  void set_phase(std::string_view phase, std::vector<ProgressReport>& out);
  std::optional<std::string> phase_;
  std::optional<int> last_percent_;
  std::optional<Clock::time_point> success_at_;
  std::deque<std::string> recent_;
};

}  // namespace quorix::software
