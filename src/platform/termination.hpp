#pragma once
// The requests to end that a server program receives from outside (a service manager's stop,
// Ctrl+C in its terminal), taken as ordinary events: the program ends through its own path,
// with its services stopped, instead of being cut down wherever its threads are.
namespace quorix::platform::termination {

// Takes the requests away from their default handling (which ends the process at once). Call
// it first in main, before any thread starts, so that every thread leaves them to
// wait_for_request.
void hold_requests();

// Blocks until a request to end arrives (after hold_requests).
void wait_for_request();

}  // namespace quorix::platform::termination
