#pragma once
// Handing a web address or a document to the program the user chose for its kind (the
// browser, the PDF reader), the way the desktop does when it is opened from a file manager.
#include <expected>
#include <string>

namespace quorix::platform {

// `target` is an absolute URL or an absolute file path, handed over as one argument: it is
// never read by a command interpreter, and a target beginning with "-" is refused so that
// it cannot be taken for an option. Returns once the handler has been started, without
// waiting for it; the error is the system's text when it cannot be started.
// Linux: xdg-open. Windows: ShellExecuteW with the "open" verb.
std::expected<void, std::string> open_with_default_handler(const std::string& target);

inline constexpr const char* not_a_target = "Cible refusée (option ou vide)";

}  // namespace quorix::platform
