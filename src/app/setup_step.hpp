#pragma once
#include <string>

namespace quorix::app {

// The one-time set-up of the machine's services, on the event-loop thread, once the first
// screen has been drawn and before the first command that needs a service is served. Every
// sub-step is independent; none can fail it.
void run_setup_step();

// The commands that the first screen asks for (kiosk mode, the stored sign-in), which read
// no service's state: they are served before the set-up step has run.
bool served_before_setup(const std::string& command);

// What must hold from the first frame on: kiosk mode at start-up. Runs as soon as the windows
// exist, before they are first shown on screen.
void run_window_step();

}  // namespace quorix::app
