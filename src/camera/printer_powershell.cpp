/*
 * Builds PowerShell single-quoted literals and -like patterns from outside text, and runs a script
 * in a hidden powershell process with a time limit. ps_quote doubles each single-quote character,
 * which single_quote_at finds byte-wise in UTF-8. The pattern helpers escape wildcard characters
 * first and then quote the result.
 */
#include "camera/printer_powershell.hpp"

namespace quorix::camera {

namespace {

// The UTF-8 length of the single-quote character at `i`, or 0.
size_t single_quote_at(std::string_view s, size_t i) {
  // Example: in "it’s", the three bytes of ’ are found at index 2, and 3 is returned.
  if (s[i] == '\'') return 1;
  // U+2018 to U+201B: E2 80 98 to E2 80 9B.
  if (i + 2 < s.size() && s[i] == '\xE2' && s[i + 1] == '\x80' && s[i + 2] >= '\x98' && s[i + 2] <= '\x9B') return 3;
  return 0;
}

std::string escape_wildcards(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Backtick is escaped too, being -like's escape character. Example: "a*b" becomes "a`*b".
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '`') out.push_back('`');
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string ps_quote(std::string_view text) {
  std::string out = "'";
  // The index steps by the quote's byte length, so a three-byte quote is copied whole and never
  // split.
  for (size_t i = 0; i < text.size();) {
    const size_t quote = single_quote_at(text, i);
    if (quote) {
      out.append(text.substr(i, quote));
      out.append(text.substr(i, quote));
      i += quote;
    } else {
      out.push_back(text[i++]);
    }
  }
  out.push_back('\'');
  return out;
}

std::string ps_contains_pattern(std::string_view text) { return ps_quote("*" + escape_wildcards(text) + "*"); }

std::string ps_exact_name(std::string_view text) { return ps_quote(escape_wildcards(text)); }

std::expected<platform::process::Output, std::string> run_powershell(const std::string& script,
                                                                     std::chrono::milliseconds limit) {
  platform::process::Options options;
  options.no_window = true;
  options.timeout = limit;
  return platform::process::run("powershell", {"-NoProfile", "-NonInteractive", "-Command", script}, options);
}

}  // namespace quorix::camera
