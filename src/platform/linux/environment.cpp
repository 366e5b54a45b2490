/*
 * Reads the process environment as NAME=value entries, either copied or visited in place, and sets
 * variables, replacing any existing value.
 */
#include "platform/environment.hpp"

#include <cerrno>
#include <cstdlib>

#include "base/files.hpp"

extern char** environ;

namespace quorix::platform::environment {

std::vector<std::string> entries() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

void visit_entries(const std::function<bool(std::string_view)>& visit) {
  // Visiting stops as soon as the callback returns false.
  for (char** e = environ; e && *e; ++e)
    if (!visit(*e)) return;
}

std::expected<void, std::string> set(const std::string& name, const std::string& value) {
  // An embedded NUL would silently cut the name or value at c_str, so it is refused.
  if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos)
    return std::unexpected(files::system_error_text(EINVAL));
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) return std::unexpected(files::system_error_text(errno));
  return {};
}

}  // namespace quorix::platform::environment
