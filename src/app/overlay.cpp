/*
 * Makes the cursor overlay window, if found, click-through and hidden, ignoring both results.
 */
#include "app/overlay.hpp"

#include "platform/app_window.hpp"

namespace quorix::app {

void prepare_overlay_window() {
  auto overlay = platform::find_window("cursor-overlay");
  if (!overlay) return;
  (void)overlay->set_click_through(true);
  (void)overlay->set_visible(false);
}

}  // namespace quorix::app
