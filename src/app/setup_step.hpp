#pragma once

namespace quorix::app {

// The one-time set-up that runs on the event-loop thread once the windows exist and
// before the first command is served. Every sub-step is independent; none can fail it.
void run_setup_step();

}  // namespace quorix::app
