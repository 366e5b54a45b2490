#pragma once
// The lines the sidecar writes on its standard output and the main process reads:
//   OXR-RESET                       forget every button state
//   OXR <role> <t> <g> <m> <s>      the four buttons of one role, `1` down, `0` up
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace quorix::openxr {

inline constexpr std::string_view reset_line = "OXR-RESET";

struct Reset {};
struct RoleState {
  std::string role;
  std::uint32_t bits = 0;  // as vr/extra_buttons.hpp lays them out
};
using Line = std::variant<std::monostate, Reset, RoleState>;

// What a line says; std::monostate for anything the protocol does not define (a state line
// needs exactly five fields after "OXR ", and one of the tracker roles). Only `1` is down.
Line parse_line(std::string_view text);

// Applies a line to the button table of the tracker records.
void apply_line(std::string_view text);

// Trigger, grip, menu, system.
using ButtonValues = std::array<bool, 4>;

// The state line of one role, with its line feed.
std::string state_line(std::string_view role, const ButtonValues& values);

}  // namespace quorix::openxr
