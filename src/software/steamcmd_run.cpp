/*
 * Runs one SteamCMD download in a pseudo-terminal and turns its output into install events. A
 * reader thread assembles the terminal output into lines and passes them through a LineChannel.
 * The calling thread logs each line, feeds it to the run's SteamCmdProgress and acts on the
 * reports, killing SteamCMD on cancel or when it lingers after success. When the loop ends, the
 * reader is stopped and joined before the exit code is awaited. failure_text builds the error from
 * the kept lines and the tail of SteamCMD's stderr log.
 */
#include "software/steamcmd_run.hpp"

#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "base/events.hpp"
#include "base/text.hpp"
#include "platform/pseudo_terminal.hpp"
#include "software/install_events.hpp"
#include "software/line_channel.hpp"
#include "software/steamcmd_messages.hpp"
#include "software/terminal_lines.hpp"

namespace quorix::software {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

constexpr platform::TerminalSize terminal_size{50, 220};
constexpr std::size_t read_block = 1024;
// How often the flag and the reader's stop request are looked at.
constexpr milliseconds look_every{100};
// After SteamCMD was ended, how long its output may take to close, and it to be reaped.
constexpr milliseconds after_kill{5000};
// Once its output has closed on its own, how long SteamCMD may take to exit.
constexpr milliseconds exit_after_output{30000};
constexpr std::size_t stderr_tail_bytes = 64 * 1024;
constexpr std::size_t stderr_lines = 5;

// Reads the terminal into lines until its output ends or `stop` is set.
void read_lines(platform::TerminalReader reader, LineChannel& channel, const std::atomic<bool>& stop) {
  // Holds a partial line across blocks, so a line split between two reads arrives whole.
  TerminalLines assembler;
  std::array<char, read_block> block;
  std::vector<std::string> lines;
  while (!stop) {
    // Waits at most look_every, so `stop` is seen within about 100 ms even when SteamCMD is
    // silent.
    auto got = reader.read(block, look_every);
    if (!got || got->status == platform::TerminalRead::Status::ended) break;
    if (got->status == platform::TerminalRead::Status::none_yet) continue;
    assembler.feed(std::string_view(block.data(), got->size), lines);
    for (auto& line : lines)
      if (!channel.send(std::move(line))) return;
    lines.clear();
  }
  // The last line without a line ending is still delivered.
  if (auto last = assembler.finish()) (void)channel.send(std::move(*last));
  channel.close();
}

void send_reports(const std::string& id, const std::vector<ProgressReport>& reports, platform::PseudoTerminal& terminal,
                  std::optional<Clock::time_point>& killed_at) {
  for (const auto& r : reports) {
    switch (r.kind) {
      case ProgressReport::Kind::installing: send_install_event(id, "installing", r.message); break;
      case ProgressReport::Kind::percent:
        send_download_progress(id, static_cast<std::uint64_t>(r.percent), 100, r.message);
        break;
      case ProgressReport::Kind::terminate:
        terminal.kill();
        // Only the first kill time is kept, so the after_kill grace period is not restarted by
        // later terminate reports.
        if (!killed_at) killed_at = Clock::now();
        break;
    }
  }
}

// The last non-empty lines of the file, trimmed, from its last 64 KiB only.
std::vector<std::string> last_lines(const fs::path& file, std::size_t count) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::streamoff>(in.tellg());
  // For a 200 KiB file only the last 64 KiB are read, so the first line of that tail may be cut; a
  // missing file gives no lines.
  const auto from = std::max<std::streamoff>(0, size - static_cast<std::streamoff>(stderr_tail_bytes));
  in.seekg(from);
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  // gcount guards against a read shorter than the size measured.
  tail.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
  std::vector<std::string> lines;
  for (auto l : text::split_lines(tail))
    if (auto t = text::trim(l); !t.empty()) lines.emplace_back(t);
  // Keeps the last `count` lines, oldest first.
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const auto& p : parts) {
    // Empty parts are skipped, so an empty stderr tail leaves no dangling separator.
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

}  // namespace

std::vector<std::string> download_arguments(const fs::path& install_dir, const std::string& app_id) {
  // "+@NoPromptForPassword 1" and "+force_install_dir" come before "+login", and "+quit" ends the
  // session after the validated "+app_update".
  return {"+@NoPromptForPassword",
          "1",
          "+force_install_dir",
          install_dir.string(),
          "+login",
          "anonymous",
          "+app_update",
          app_id,
          "validate",
          "+quit"};
}

std::expected<SteamCmdRun, std::string> run_steamcmd(const std::string& id, const fs::path& steamcmd,
                                                     const fs::path& install_dir, const std::string& app_id,
                                                     const CancelFlag& cancel) {
  auto terminal = platform::PseudoTerminal::start(steamcmd, download_arguments(install_dir, app_id),
                                                  steamcmd.parent_path(), terminal_size);
  if (!terminal) {
    // The error stage chooses between the cannot-open-terminal and cannot-start messages.
    const bool opening = terminal.error().stage == platform::TerminalFailure::Stage::open;
    return std::unexpected((opening ? messages::no_terminal : messages::steamcmd_not_started) +
                           terminal.error().message);
  }
  auto reader = terminal->reader();
  if (!reader) return std::unexpected(messages::terminal_unreadable + reader.error());

  LineChannel channel;
  std::atomic<bool> stop_reading{false};
  // channel and stop_reading are passed by reference; the join below keeps them alive until the
  // reader is done.
  std::thread reading(read_lines, std::move(*reader), std::ref(channel), std::cref(stop_reading));
  send_install_event(id, "installing", messages::connecting);

  SteamCmdRun run;
  std::optional<Clock::time_point> killed_at;
  std::string line;
  while (true) {
    // receive returns after look_every even without a line, so the cancel and linger checks below
    // run while SteamCMD is silent.
    const auto got = channel.receive(line, look_every);
    if (got == LineChannel::Received::closed) break;
    if (got == LineChannel::Received::line) {
      events::emit(SteamCmdLog{id, text::trimmed(line)});
      send_reports(id, run.progress.on_line(line), *terminal, killed_at);
    }
    if (cancel->load()) {
      terminal->kill();
      run.cancelled = true;
      // exit_code stays empty for a cancelled run.
      break;
    }
    const auto now = Clock::now();
    // Kills SteamCMD once more than 5 s have passed since its success line while it keeps
    // producing lines or stays open.
    if (!killed_at && run.progress.lingering_after_success(now)) {
      terminal->kill();
      killed_at = now;
    }
    // Output held open by something SteamCMD left behind does not hold the install up.
    if (killed_at && now - *killed_at > after_kill) break;
  }
  // Order matters: the flag stops the read loop, leave lets a blocked send fail, and only then can
  // join return.
  stop_reading = true;
  channel.leave();
  reading.join();

  // After a kill or cancel SteamCMD gets 5 s to exit; after its output closed on its own it gets
  // 30 s.
  auto code = terminal->wait(killed_at || run.cancelled ? after_kill : exit_after_output);
  if (!code) {
    terminal->kill();
    code = terminal->wait(after_kill);
    // Still running after a second kill and 5 s is reported as stuck, even for a cancelled run.
    if (!code) return std::unexpected(messages::steamcmd_stuck);
  }
  if (!run.cancelled) run.exit_code = *code;
  return run;
}

// Example: exit code 8 with recent lines a and b and stderr line c gives "SteamCMD a échoué (code
// 8) — a | b / log: c".
std::string failure_text(int exit_code, const SteamCmdProgress& progress, const fs::path& steamcmd_folder) {
  const std::vector<std::string> recent(progress.recent_lines().begin(), progress.recent_lines().end());
  const std::string details =
      joined({joined(recent, messages::line_separator),
              joined(last_lines(steamcmd_folder / "logs" / "stderr.txt", stderr_lines), messages::line_separator)},
             messages::log_separator);
  const std::string head = messages::steamcmd_failed + std::to_string(exit_code);
  return details.empty() ? head + ")" : head + messages::failure_details + details;
}

}  // namespace quorix::software
