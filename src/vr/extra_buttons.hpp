#pragma once
// Buttons that reach the launcher outside the runtime's own input (the OpenXR sidecar reads
// them per tracker role), ORed into the tracker records by role key: bit 0 trigger, bit 8
// grip, bit 16 menu, bit 24 system.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorix::vr {

inline constexpr std::uint32_t extra_trigger = 1u << 0;
inline constexpr std::uint32_t extra_grip = 1u << 8;
inline constexpr std::uint32_t extra_menu = 1u << 16;
inline constexpr std::uint32_t extra_system = 1u << 24;

// The latest states for a role key; nothing when no source has reported that role.
std::optional<std::uint32_t> extra_buttons(const std::string& role_key);
void set_extra_buttons(const std::string& role_key, std::uint32_t bits);
void clear_extra_buttons();

// What starts the source of these buttons: the program names it when it can run the source
// (the OpenXR sidecar is this same program). The first tracker listing calls it; it must
// start the source at most once, however often it is called.
void set_extra_buttons_source(std::function<void()> start);
void start_extra_buttons_source();

}  // namespace quorix::vr
