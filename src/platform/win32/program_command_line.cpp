#include "platform/win32/program_command_line.hpp"

#include "platform/win32/system_text.hpp"

namespace quorix::platform::win32 {

namespace {

// One argument as the C runtime reads it back: quoted when it is empty or holds blanks
// or quotes; a quote is escaped with a backslash, and backslashes are doubled only where
// they precede a quote (an escaped one or the closing one).
void append_argument(std::wstring& line, std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

// The program name is read differently from the arguments: up to the closing quote,
// without escapes. Windows file names cannot hold a quote, so quoting it is always safe.
std::wstring command_line(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = L"\"" + widen(program) + L"\"";
  for (const auto& a : args) {
    line += L' ';
    append_argument(line, widen(a));
  }
  return line;
}

}  // namespace quorix::platform::win32
