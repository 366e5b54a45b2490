#include "software/terminal_lines.hpp"

#include <utility>

namespace quorix::software {

namespace {

constexpr unsigned char esc = 0x1B;
constexpr unsigned char bel = 0x07;

bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

// An escape sequence runs from ESC to its final byte (0x40 to 0x7E). For a control
// sequence (ESC [) the '[' only introduces the parameters, and for a string sequence
// (ESC ] and the like: a window title) the end is BEL or ESC \: taking those introducers
// as final bytes would leave "?25l" or a window title in the text.
void TerminalLines::feed(std::string_view bytes, std::vector<std::string>& lines) {
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (state_ != State::text) {
      if (++sequence_length_ > max_sequence) {
        end_sequence();
        continue;
      }
      switch (state_) {
        case State::escape:
          if (c == '[')
            state_ = State::control_sequence;
          else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')
            state_ = State::string_sequence;
          else if (is_final(c))
            end_sequence();
          break;
        case State::control_sequence:
          if (is_final(c)) end_sequence();
          break;
        case State::string_sequence:
          if (c == bel) end_sequence();
          if (c == esc) state_ = State::string_escape;
          break;
        case State::string_escape:
          if (c == '\\')
            end_sequence();
          else
            state_ = c == esc ? State::string_escape : State::string_sequence;
          break;
        case State::text: break;
      }
      continue;
    }
    if (c == esc) {
      state_ = State::escape;
      sequence_length_ = 0;
    } else if (c == '\r' || c == '\n') {
      if (!line_.empty()) lines.push_back(std::exchange(line_, {}));
    } else if (c >= 0x20 && c < 0x7F) {
      if (line_.size() >= max_line)
        line_.clear();
      else
        line_.push_back(ch);
    }
  }
}

std::optional<std::string> TerminalLines::finish() {
  if (line_.empty()) return std::nullopt;
  return std::exchange(line_, {});
}

}  // namespace quorix::software
