#pragma once
#include <cstdint>
#include <optional>

namespace quorix::app {

// The cursor overlay as the pointer mapping needs it: its native handle and half its size
// in physical pixels.
struct OverlayRecord {
  std::uintptr_t handle = 0;
  std::uint32_t half_width = 0;
  std::uint32_t half_height = 0;
};

// Makes the overlay window ignore all pointer input, hides it and records it.
void prepare_overlay_window();
std::optional<OverlayRecord> overlay_record();

}  // namespace quorix::app
