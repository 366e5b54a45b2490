#include "platform/termination.hpp"

#include <windows.h>

namespace quorix::platform::termination {

namespace {

HANDLE requested = nullptr;

// Runs on a thread of the system's: it only signals the waiting one. The process is ended
// by the system a few seconds after a close or log-off event returns, which is time enough
// for the services to stop.
BOOL WINAPI on_console_event(DWORD) {
  if (requested) ::SetEvent(requested);
  return TRUE;
}

}  // namespace

void hold_requests() {
  if (!requested) requested = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(&on_console_event, TRUE);
}

void wait_for_request() {
  if (requested) ::WaitForSingleObject(requested, INFINITE);
}

}  // namespace quorix::platform::termination
