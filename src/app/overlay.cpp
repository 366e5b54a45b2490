#include "app/overlay.hpp"

#include <mutex>

#include "platform/app_window.hpp"

namespace quorix::app {

namespace {
std::mutex record_mutex;
std::optional<OverlayRecord> record;
}  // namespace

void prepare_overlay_window() {
  auto overlay = platform::find_window("cursor-overlay");
  if (!overlay) return;
  (void)overlay->set_click_through(true);
  (void)overlay->set_visible(false);
  auto handle = overlay->native_handle();
  if (!handle) return;
  OverlayRecord r{*handle, 0, 0};
  if (auto size = overlay->physical_size()) {
    r.half_width = size->first / 2;
    r.half_height = size->second / 2;
  }
  std::lock_guard lock(record_mutex);
  record = r;
}

std::optional<OverlayRecord> overlay_record() {
  std::lock_guard lock(record_mutex);
  return record;
}

}  // namespace quorix::app
