#pragma once
// PowerShell as the printer commands use it: scripts passed as one argument, every text
// from outside placed in them as a single-quoted literal.
#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace quorix::camera {

// The text as a PowerShell single-quoted string. PowerShell ends such a string at any of
// its five single-quote characters (' and the typographic ‘ ’ ‚ ‛), so each of them is
// doubled; nothing else is special inside it ($ and ` stay literal).
std::string ps_quote(std::string_view text);

// A -like pattern matching any name that contains `text`: "*text*" with -like's own
// wildcard characters in `text` (* ? [ ] `) escaped, then quoted.
std::string ps_contains_pattern(std::string_view text);

// `text` for a cmdlet parameter that takes wildcards (Remove-PrinterDriver -Name): it
// names that one thing only, its wildcard characters escaped, then quoted.
std::string ps_exact_name(std::string_view text);

// Runs powershell -NoProfile -NonInteractive -Command <script> without a console window,
// killed after `limit`. The error is the system's text when it cannot be started.
std::expected<platform::process::Output, std::string> run_powershell(const std::string& script,
                                                                     std::chrono::milliseconds limit);

}  // namespace quorix::camera
