#pragma once

namespace quorix::app {

// The one-time set-up of the machine's services, on the event-loop thread, once the main
// page has loaded and before the first command is served. Every sub-step is independent;
// none can fail it.
void run_setup_step();

// What must hold from the first frame on: kiosk mode at start-up. Runs as soon as the windows
// exist, before they are first shown on screen.
void run_window_step();

}  // namespace quorix::app
