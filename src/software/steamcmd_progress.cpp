/*
 * Turns SteamCMD console lines into progress reports. SteamCmdProgress::on_line trims each line,
 * keeps it in a window of recent lines, lower-cases it and checks for success and "unloading steam
 * api". It then either marks the line as SteamCMD updating itself or maps it through the ordered
 * rules to a phase. That phase's base and span yield a percentage, sent only when it exceeds the
 * last one, with the byte counts after it. One SteamCmdProgress per run holds the current phase,
 * the last percentage and the time success was seen.
 */
#include "software/steamcmd_progress.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/text.hpp"

namespace quorix::software {

namespace {

// Not in the phase table, so percentage_of gives nothing and no percentage is sent while SteamCMD
// updates itself.
constexpr std::string_view self_update_phase = "Mise a jour de SteamCMD...";
constexpr std::string_view final_configuration = "Configuration finale...";

struct Phase {
  std::string_view message;
  int base;
  int span;
};

// A phase covers base to base + span: "Telechargement..." at progress 50 gives 10 + 50 × 78 / 100
// = 49, and at 100 gives 88, the base of "Validation...".
constexpr std::array<Phase, 11> phases = {{
    {"Connexion a Steam...", 2, 0},
    {"Authentification...", 2, 0},
    {"Synchronisation avec Steam...", 2, 0},
    {"Recuperation des infos utilisateur...", 2, 0},
    {"Initialisation de SteamCMD...", 2, 0},
    {"Configuration...", 4, 0},
    {"Preparation des fichiers...", 6, 0},
    {"Verification des fichiers...", 6, 4},
    {"Telechargement...", 10, 78},
    {"Validation...", 88, 10},
    {"Finalisation...", 99, 0},
}};

struct Rule {
  std::string_view first;
  std::string_view second;  // empty: the first alone decides
  std::string_view phase;
  // Checked only when set; a rule whose `unless` phrase appears on the line does not hold.
  std::string_view unless = {};  // a phrase that contains `first` but means something else
};

// The first rule that holds wins.
constexpr std::array<Rule, 16> rules = {{
    {"update state (0x61)", "download", "Telechargement..."},
    {"update state (0x81)", "", "Validation..."},
    {"update state (0x101)", "", "Finalisation..."},
    {"connecting anonymously to steam", "", "Connexion a Steam..."},
    {"logging in user", "", "Authentification..."},
    {"logon", "", "Authentification..."},
    {"waiting for client config", "", "Synchronisation avec Steam..."},
    {"waiting for user info", "", "Recuperation des infos utilisateur..."},
    // "Unloading Steam API" ends a run: it must not bring the first phase back.
    {"loading steam api", "", "Initialisation de SteamCMD...", "unloading steam api"},
    {"update state", "reconfigur", "Configuration..."},
    {"preallocating", "", "Preparation des fichiers..."},
    {"update state", "validat", "Validation..."},
    {"update state", "verif", "Verification des fichiers..."},
    {"verifying", "", "Verification des fichiers..."},
    {"update state", "download", "Telechargement..."},
    {"committing", "", "Finalisation..."},
}};

// Lower-case because they are compared with the lower-cased line.
constexpr std::array<std::string_view, 7> self_update_phrases = {"checking for available updates",
                                                                 "downloading update",
                                                                 "download complete",
                                                                 "installing update",
                                                                 "extracting package",
                                                                 "cleaning up",
                                                                 "update complete, launching steamcmd"};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Only ASCII A–Z changes; other bytes, including UTF-8 accents, pass through unchanged.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The number after "progress: ", 0 to 100, truncated; 0 when it is not a number.
int progress_value(std::string_view line) {
  constexpr std::string_view marker = "progress: ";
  const auto at = line.find(marker);
  if (at == std::string_view::npos) return 0;
  std::string_view rest = line.substr(at + marker.size());
  // Cut at the first space so the "(done / total)" after the number is not parsed: "progress:
  // 45.67 (1 / 2)" gives "45.67", hence 45.
  rest = rest.substr(0, rest.find(' '));
  double value = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // Trailing text such as "45%", an empty field, inf and nan all give 0; 150 is clamped to 100.
  if (ec != std::errc() || end != rest.data() + rest.size() || !std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, 0.0, 100.0));
}

std::optional<std::uint64_t> unsigned_number(std::string_view s) {
  s = text::trim(s);
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars for an unsigned type takes no sign, so "-5" and "+5" are rejected, as is "12a"
  // through the end check.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

// "unloading steam api ... ok" contains "loading steam api" but that rule's `unless` excludes it,
// and no later rule matches, so it gives nothing.
std::optional<std::string_view> phase_of(std::string_view lower) {
  for (const auto& r : rules)
    if (contains(lower, r.first) && (r.second.empty() || contains(lower, r.second)) &&
        (r.unless.empty() || !contains(lower, r.unless)))
      return r.phase;
  return std::nullopt;
}

bool is_self_update(std::string_view line, std::string_view lower) {
  // The line is checked only after trimming in on_line, so a leading "[" after spaces still
  // counts.
  return line.starts_with('[') || std::any_of(self_update_phrases.begin(), self_update_phrases.end(),
                                              [&](std::string_view phrase) { return contains(lower, phrase); });
}

std::optional<int> percentage_of(std::string_view phase, std::string_view line, std::string_view lower) {
  const auto it = std::find_if(phases.begin(), phases.end(), [&](const Phase& p) { return p.message == phase; });
  if (it == phases.end()) return std::nullopt;
  // The progress number only counts on "update state" lines; any other line sits at the phase's
  // base.
  const int p = contains(lower, "update state") ? progress_value(line) : 0;
  return std::min(99, it->base + p * it->span / 100);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> byte_counts_of(std::string_view line) {
  const auto open = line.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  // The first parenthesised part holding a "/": "(0x61)" before the counts holds none.
  for (auto from = open; from != std::string_view::npos; from = line.find('(', from + 1)) {
    const auto close = line.find(')', from);
    if (close == std::string_view::npos) return std::nullopt;
    const auto inside = line.substr(from + 1, close - from - 1);
    const auto slash = inside.find('/');
    if (slash == std::string_view::npos) continue;
    auto done = unsigned_number(inside.substr(0, slash));
    auto total = unsigned_number(inside.substr(slash + 1));
    // Stops at the first slashed pair even if it is unreadable, and a zero total rejects it, e.g.
    // "(5 / 0)".
    if (!done || !total || *total == 0) return std::nullopt;
    return std::pair(*done, *total);
  }
  return std::nullopt;
}

std::string format_size(std::uint64_t bytes) {
  constexpr std::uint64_t mega = 1'000'000, giga = 1'000'000'000, centi_giga = 10'000'000;
  // Rounded half up to whole megabytes: 1 499 999 gives "1 Mo", 1 500 000 gives "2 Mo".
  if (bytes < giga) return std::to_string(bytes / mega + (bytes % mega >= mega / 2 ? 1 : 0)) + " Mo";
  // Rounded half up to hundredths of a gigabyte: 2 345 678 901 gives 235 hundredths, "2,35 Go"; 2
  // 050 000 000 gives 205, padded to "2,05 Go".
  const std::uint64_t hundredths = bytes / centi_giga + (bytes % centi_giga >= centi_giga / 2 ? 1 : 0);
  const std::uint64_t cents = hundredths % 100;
  return std::to_string(hundredths / 100) + "," + (cents < 10 ? "0" : "") + std::to_string(cents) + " Go";
}

bool SteamCmdProgress::lingering_after_success(Clock::time_point now) const {
  // Strictly more than 5 s, and false until a success line was seen.
  return success_at_ && now - *success_at_ > std::chrono::seconds(5);
}

void SteamCmdProgress::set_phase(std::string_view phase, std::vector<ProgressReport>& out) {
  // A repeated phase sends no second "installing" report.
  if (phase_ == phase) return;
  phase_ = std::string(phase);
  out.push_back({ProgressReport::Kind::installing, *phase_});
}

std::vector<ProgressReport> SteamCmdProgress::on_line(std::string_view raw, Clock::time_point now) {
  std::vector<ProgressReport> out;
  const std::string line = text::trimmed(raw);
  recent_.push_back(line);
  // Only the last kept_lines lines remain, for failure_text.
  if (recent_.size() > kept_lines) recent_.pop_front();
  const std::string lower = lower_ascii(line);

  // Checked before the self-update test, so the success reports go out whatever else the line
  // matches.
  if (contains(lower, "success!")) {
    if (!success_at_) success_at_ = now;
    out.push_back({ProgressReport::Kind::installing, std::string(final_configuration)});
    out.push_back({ProgressReport::Kind::percent, std::string(final_configuration), 99});
    // Reported like any other percentage, so that none reported later can be lower.
    last_percent_ = std::max(last_percent_.value_or(0), 99);
  }
  // Every "unloading steam api" line after success asks for termination again; run_steamcmd keeps
  // the first kill time.
  if (success_at_ && contains(lower, "unloading steam api")) out.push_back({ProgressReport::Kind::terminate, {}});

  if (is_self_update(line, lower)) {
    set_phase(self_update_phase, out);
    return out;
  }
  if (auto phase = phase_of(lower)) set_phase(*phase, out);
  // Until some line has set a phase no percentage is sent.
  if (!phase_) return out;
  const auto percent = percentage_of(*phase_, line, lower);
  // Strictly greater, so after success the 99 already sent blocks every later percentage and its
  // byte counts.
  if (!percent || (last_percent_ && *percent <= *last_percent_)) return out;
  last_percent_ = *percent;
  out.push_back({ProgressReport::Kind::percent, *phase_, *percent});
  // Byte counts go out only with a new percentage, appended to the phase name.
  if (auto counts = byte_counts_of(line))
    out.push_back({ProgressReport::Kind::installing,
                   *phase_ + " " + format_size(counts->first) + " / " + format_size(counts->second)});
  return out;
}

}  // namespace quorix::software
