/*
 * Turns uninstall strings into a program and arguments and runs them, and removes a SteamVR copy.
 * An msiexec string is rebuilt as a removal of its product-code piece with /passive. Any other
 * string is split into a program and at most one argument holding the rest. run_uninstaller sends
 * an install event before the run and another after it.
 */
#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/env.hpp"
#include "base/text.hpp"
#include "platform/process.hpp"
#include "software/install_events.hpp"
#include "software/launch.hpp"
#include "steamvr/processes.hpp"
#include "steamvr/vrserver.hpp"

namespace quorix::software {

namespace fs = std::filesystem;

namespace {

// These are the same six characters isspace accepts in the C locale, without any locale lookup.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The ASCII lowering makes "MsiExec.exe" match as well.
bool mentions_msiexec(std::string_view s) {
  std::string lower(s);
  for (auto& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower.find("msiexec") != std::string::npos;
}

// The product-code piece of an msiexec command line, with an install request for the
// product turned into a removal request.
std::string msi_removal_piece(std::string_view command) {
  // Returns the first whitespace-separated piece that begins with '{' or '/', or empty when none
  // does. For example, "MsiExec.exe /I{ABC}" yields "/X{ABC}".
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && is_space(command[i])) ++i;
    size_t end = i;
    while (end < command.size() && !is_space(command[end])) ++end;
    auto piece = command.substr(i, end - i);
    // The piece is taken whatever switch it is. Only an /I or /i directly followed by '{' is
    // rewritten to /X.
    if (!piece.empty() && (piece.front() == '{' || piece.front() == '/'))
      return text::replace_all(text::replace_all(piece, "/I{", "/X{"), "/i{", "/X{");
    i = end;
  }
  return {};
}

}  // namespace

UninstallCommand parse_uninstall_string(std::string_view uninstall_string) {
  const auto s = text::trim(uninstall_string);
  // The program is always msiexec, whatever path the string named.
  if (mentions_msiexec(s)) return {"msiexec", {msi_removal_piece(s), "/passive"}};

  std::string_view program, rest;
  if (!s.empty() && s.front() == '"') {
    auto body = s;
    body.remove_prefix(std::min(body.size(), body.find_first_not_of('"')));
    const auto quote = body.find('"');
    program = body.substr(0, quote);
    if (quote != std::string_view::npos) {
      rest = body.substr(quote + 1);
      rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of('"')));
    }
  } else {
    const auto space = s.find(' ');
    program = s.substr(0, space);
    if (space != std::string_view::npos) rest = s.substr(space + 1);
  }
  UninstallCommand command{std::string(program), {}};
  // The rest is passed as one trimmed argument and is not split on spaces.
  if (auto arg = text::trim(rest); !arg.empty()) command.args.emplace_back(arg);
  return command;
}

std::expected<void, std::string> run_uninstaller(const std::string& id, const std::string& uninstall_string) {
  send_install_event(id, "installing", "Désinstallation en cours…");
  const auto command = parse_uninstall_string(uninstall_string);
  platform::process::Options options;
  options.no_window = false;
  auto result = platform::process::run(command.program, command.args, options);
  std::optional<std::string> failure;
  if (!result) failure = result.error();
  else if (result->exit_code != 0) failure = "Code de sortie : " + std::to_string(result->exit_code);
  if (failure) {
    send_install_event(id, "error", *failure);
    return std::unexpected(*failure);
  }
  send_install_event(id, "done");
  return {};
}

std::expected<void, std::string> uninstall_steamvr(const std::string& install_dir) {
  const auto expanded = env::expand_percent_vars(install_dir);
  if (!expanded) return std::unexpected(expanded.error());
  // SteamVR processes are stopped before any folder is removed.
  steamvr::stop_steamvr_processes();
  steamvr::invalidate_vrserver_check();

  std::vector<fs::path> folders{*expanded};
  // An empty variable counts as unset (Windows cannot hold one); it would otherwise
  // name folders relative to the working folder.
  if (auto local = env::get("LOCALAPPDATA"); local && !local->empty()) {
    folders.push_back(fs::path(*local) / "openvr");
    folders.push_back(fs::path(*local) / "SteamVR");
  }
  if (auto roaming = env::get("APPDATA"); roaming && !roaming->empty()) folders.push_back(fs::path(*roaming) / "Quorix" / "vr_input");

  std::string errors;
  for (const auto& folder : folders) {
    std::error_code ec;
    // A folder that is absent, or whose existence cannot be checked, is skipped without an error.
    if (!fs::exists(folder, ec)) continue;
    // A failure is recorded and the loop goes on, so every listed folder is attempted and all
    // failures are joined with " ; ".
    fs::remove_all(folder, ec);
    if (ec) errors += (errors.empty() ? "" : " ; ") + folder.string() + " : " + ec.message();
  }
  if (!errors.empty()) return std::unexpected("Désinstallation incomplète : " + errors);
  return {};
}

}  // namespace quorix::software
