#pragma once
// Whether SteamVR's server runs, asked of the system's task list and remembered for a
// few seconds so that frequent polling spawns the tool rarely.
#include <expected>
#include <string>

namespace quorix::steamvr {

// True when vrserver.exe runs; the answer of the last check is reused for 5 s. The
// error text says why the task list could not be asked.
std::expected<bool, std::string> check_vrserver();

// The check's answer, with a failed check counting as "not running".
bool vrserver_running();

// Forgets the remembered answer, so that the next check asks the system again.
void invalidate_vrserver_check();

}  // namespace quorix::steamvr
