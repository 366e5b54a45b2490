#pragma once

namespace quorix::app {

// Makes the cursor overlay window ignore all pointer input and hides it.
void prepare_overlay_window();

}  // namespace quorix::app
