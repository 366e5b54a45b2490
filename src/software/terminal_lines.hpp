#pragma once
// Turns what a program writes to its terminal into plain text lines: escape sequences,
// control characters and non-ASCII bytes are dropped, and a carriage return ends a line as
// a line feed does (progress redrawn over one line gives one line per redraw).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::software {

class TerminalLines {
 public:
  // A line that would grow beyond this is dropped and collection starts again.
  static constexpr std::size_t max_line = 4096;
  // An escape sequence that has not ended after this many bytes is given up (its bytes
  // stay dropped), so an unterminated one cannot swallow the rest of the output.
  static constexpr std::size_t max_sequence = 4096;

  // Appends to `lines` every non-empty line that the bytes complete.
  void feed(std::string_view bytes, std::vector<std::string>& lines);
  // The pending line at the end of the output, when it is not empty.
  std::optional<std::string> finish();

 private:
  enum class State { text, escape, control_sequence, string_sequence, string_escape };
  void end_sequence() {
    state_ = State::text;
    sequence_length_ = 0;
  }
  State state_ = State::text;
  std::size_t sequence_length_ = 0;
  std::string line_;
};

}  // namespace quorix::software
