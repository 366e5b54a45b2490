/*
 * Builds a PowerShell script that installs a list of driver files, writes it with a byte order
 * mark into the work folder, and runs it raised through UAC. The raising is done by an unraised
 * PowerShell that prints the raised process's exit code. run_elevated_batch chains the steps:
 * names_of picks the script and log names for the batch kind, elevated_script writes the script
 * text, elevation_command wraps it in Start-Process -Verb RunAs, and the printed number is read
 * back as the failure count. When failures remain, last_log_lines condenses the end of the
 * script's log into the error entry.
 */
#include "camera/printer_elevated.hpp"

#include <charconv>
#include <fstream>

#include "base/text.hpp"
#include "camera/printer_messages.hpp"
#include "camera/printer_powershell.hpp"
#include "platform/private_files.hpp"

namespace quorix::camera {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The operator answers the UAC prompt, then drivers install: long, but not forever.
constexpr auto elevated_limit = std::chrono::milliseconds(30min);
// At most this many non-empty log lines go into an error entry; earlier lines are dropped.
constexpr size_t log_lines_shown = 8;
// Only the end of the log is shown, so only its end is read.
constexpr std::streamoff log_tail_bytes = 64 * 1024;
// Windows PowerShell reads a script without a byte order mark in the system's code page.
constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// The two file names used in the work folder for one batch kind; both point to string literals.
struct Names {
  const char* script;
  const char* log;
};
// Any kind other than inf takes the setup names.
Names names_of(BatchKind kind) {
  if (kind == BatchKind::inf) return {"quorix_install_dnp_drivers.ps1", "quorix_install_dnp_drivers.log"};
  return {"quorix_install_dnp_setup_drivers.ps1", "quorix_install_dnp_setup_drivers.log"};
}

// Reads at most the last 64 KiB of the log, drops a leading byte order mark, decodes the bytes
// lossily, and joins the last non-empty trimmed lines with " | ". A log that cannot be opened
// gives an empty string. Example: a 100000-byte log gives start 34464, so 65536 bytes are read.
std::string last_log_lines(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  if (!in) return "";
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  const std::streamoff start = size > log_tail_bytes ? size - log_tail_bytes : 0;
  in.seekg(start);
  std::string bytes(static_cast<size_t>(size - start), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::string_view tail = bytes;
  // A mark can only stand at the file's start, so this matters only when start is 0.
  if (tail.starts_with(utf8_bom)) tail.remove_prefix(utf8_bom.size());
  const std::string readable = text::utf8_lossy(tail);
  std::vector<std::string> lines;
  for (auto line : text::split_lines(readable)) {
    auto trimmed = text::trim(line);
    if (!trimmed.empty()) lines.emplace_back(trimmed);
  }
  // The first line is dropped even when the cut happens to fall exactly on a line boundary.
  if (start > 0 && !lines.empty()) lines.erase(lines.begin());  // cut in the middle
  const size_t first = lines.size() > log_lines_shown ? lines.size() - log_lines_shown : 0;
  std::string joined;
  for (size_t i = first; i < lines.size(); ++i) joined += (i == first ? "" : " | ") + lines[i];
  return joined;
}

// The text goes into a new file in the script's folder first, and keep_as then gives it the final
// path. The mark goes first so that Windows PowerShell reads the quoted non-ASCII paths as UTF-8.
std::expected<void, std::string> write_script(const fs::path& path, const std::string& script) {
  auto file = platform::NewFile::create(path.parent_path(), ".script-");
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write(std::string(utf8_bom) + script); !written) return written;
  return file->keep_as(path, false);
}

}  // namespace

// Emits a CRLF-separated script that starts the log afresh with Set-Content and lists the items as
// a PowerShell array of quoted paths. It then handles each item in turn, appending to the log, and
// exits with the number of items whose exit code was not 0. INF items go through pnputil
// /add-driver /install, with its output captured into the log. Setup items are started with /S and
// waited for. An empty list gives an empty array and exit 0.
std::string elevated_script(BatchKind kind, const fs::path& log, const std::vector<fs::path>& items) {
  const bool inf = kind == BatchKind::inf;
  std::string s;
  auto line = [&s](const std::string& l) { s += l + "\r\n"; };
  // Continue keeps one item's non-terminating error from stopping the later items.
  line("$ErrorActionPreference = 'Continue'");
  line("$log = " + ps_quote(log.string()));
  line(std::string("Set-Content -LiteralPath $log -Encoding UTF8 -Value ") +
       (inf ? "'Quorix DNP driver install started'" : "'Quorix DNP setup driver install started'"));
  line("$failures = 0");
  line("$items = @(");
  // Every item but the last gets a trailing comma, which the array literal needs between elements.
  for (size_t i = 0; i < items.size(); ++i) line(ps_quote(items[i].string()) + (i + 1 < items.size() ? "," : ""));
  line(")");
  line("foreach ($item in $items) {");
  if (inf) {
    line("  Add-Content -LiteralPath $log -Encoding UTF8 -Value \"Installing $item\"");
    // 2>&1 merges pnputil's error stream into $out, so both streams reach the log.
    line("  $out = & pnputil.exe /add-driver $item /install 2>&1");
    line("  $code = $LASTEXITCODE");
    line("  if ($out) { Add-Content -LiteralPath $log -Encoding UTF8 -Value $out }");
    line("  if ($code -ne 0) {");
    line("    Add-Content -LiteralPath $log -Encoding UTF8 -Value \"FAILED $item exit=$code\"");
    line("    $failures++");
    line("  }");
  } else {
    line("  Add-Content -LiteralPath $log -Encoding UTF8 -Value \"Running $item\"");
    // -Wait -PassThru makes the script wait for the setup program and returns its process object,
    // which carries the exit code.
    line("  $p = Start-Process -FilePath $item -ArgumentList '/S' -Wait -PassThru");
    line("  $code = $p.ExitCode");
    line("  Add-Content -LiteralPath $log -Encoding UTF8 -Value \"Exit $code\"");
    line("  if ($code -ne 0) { $failures++ }");
  }
  line("}");
  // The failure count is the only result the caller gets back, through the number
  // elevation_command prints.
  line("exit $failures");
  return s;
}

// -ExecutionPolicy Bypass lets the written script run whatever the machine's policy is. -Wait
// makes the outer command return only after the raised script has ended.
std::string elevation_command(const fs::path& script) {
  // Start-Process joins its argument list with spaces as it is: the path goes in double
  // quotes (which no Windows path contains) so that a folder with a space stays one argument.
  return "$p = Start-Process -FilePath 'powershell.exe' -ArgumentList "
         "@('-NoProfile','-ExecutionPolicy','Bypass','-File'," +
         ps_quote("\"" + script.string() + "\"") + ") -Verb RunAs -Wait -PassThru; Write-Output $p.ExitCode";
}

// A failure to write the script or to start PowerShell becomes uac_not_started followed by the
// system text.
std::expected<void, std::string> run_elevated_batch(BatchKind kind, const fs::path& work,
                                                    const std::vector<fs::path>& items) {
  const auto names = names_of(kind);
  const fs::path script = work / names.script;
  const fs::path log = work / names.log;
  if (auto written = write_script(script, elevated_script(kind, log, items)); !written)
    return std::unexpected(messages::uac_not_started + written.error());
  auto out = run_powershell(elevation_command(script), elevated_limit);
  if (!out) return std::unexpected(messages::uac_not_started + out.error());

  // Only a whole integer counts as the script's result. For example, "0" succeeds, "2" reports two
  // failures, and "" or "x" is treated as refused.
  const auto answer = text::trim(out->out);
  int failures = 0;
  const auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), failures);
  if (out->timed_out || answer.empty() || ec != std::errc() || end != answer.data() + answer.size())
    return std::unexpected(messages::uac_refused);
  if (failures == 0) return {};
  // Example: two failed INF items give "pnputil a echoue (2 erreur(s)) " followed by the last log
  // lines.
  return std::unexpected((kind == BatchKind::inf ? messages::pnputil_failed : messages::setup_failed) +
                         std::to_string(failures) + messages::failures_end + last_log_lines(log));
}

}  // namespace quorix::camera
