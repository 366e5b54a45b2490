#include "platform/environment.hpp"

#include "base/text.hpp"

namespace quorix::platform::environment {

std::optional<std::string> get(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  std::optional<std::string> folded;
  for (const auto& e : entries()) {
    std::string_view entry(e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    if (entry.substr(0, eq) == name) return std::string(entry.substr(eq + 1));
    if (!folded && text::iequals_ascii(entry.substr(0, eq), name)) folded = std::string(entry.substr(eq + 1));
  }
  return folded;
}

}  // namespace quorix::platform::environment
