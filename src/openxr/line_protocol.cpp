/*
 * Reads and writes the lines exchanged between the sidecar and the main process. parse_line turns
 * text into a Reset, a RoleState or monostate. apply_line applies the result to the vr button
 * table: a reset clears it, and a state sets one role's bits. state_line writes the state form.
 */
#include "openxr/line_protocol.hpp"

#include <vector>

#include "openxr/roles.hpp"
#include "vr/extra_buttons.hpp"

namespace quorix::openxr {

namespace {

constexpr std::string_view state_prefix = "OXR ";
// The order is the field order of a state line and of ButtonValues: trigger, grip, menu, system.
constexpr std::array<std::uint32_t, 4> button_bits = {vr::extra_trigger, vr::extra_grip, vr::extra_menu,
                                                      vr::extra_system};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// At most `limit` + 1 fields: one more than expected is enough to refuse the line.
std::vector<std::string_view> fields(std::string_view text, std::size_t limit) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  // Stops at limit + 1 fields: parse_line asks for 5, so a line with six fields yields six and is
  // refused by the size check.
  while (out.size() <= limit) {
    while (i < text.size() && is_space(text[i])) ++i;
    if (i == text.size()) break;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    out.push_back(text.substr(start, i - start));
  }
  return out;
}

}  // namespace

Line parse_line(std::string_view text) {
  // The match is exact, so a trailing "\r" or space makes the line unknown.
  if (text == reset_line) return Reset{};
  if (!text.starts_with(state_prefix)) return std::monostate{};
  const auto parts = fields(text.substr(state_prefix.size()), 5);
  if (parts.size() != 5 || !is_tracker_role(parts[0])) return std::monostate{};
  RoleState state{.role = std::string(parts[0])};
  for (std::size_t b = 0; b < button_bits.size(); ++b)
    if (parts[b + 1] == "1") state.bits |= button_bits[b];
  return state;
}

void apply_line(std::string_view text) {
  const Line line = parse_line(text);
  if (std::holds_alternative<Reset>(line)) vr::clear_extra_buttons();
  // A line that parses to monostate changes nothing.
  if (const auto* state = std::get_if<RoleState>(&line)) vr::set_extra_buttons(state->role, state->bits);
}

std::string state_line(std::string_view role, const ButtonValues& values) {
  std::string line(state_prefix);
  line += role;
  // Example: role "waist" with trigger down gives "OXR waist 1 0 0 0\n".
  for (bool down : values) line += down ? " 1" : " 0";
  line += '\n';
  return line;
}

}  // namespace quorix::openxr
