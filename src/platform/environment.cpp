#include "platform/environment.hpp"

#include "base/text.hpp"

namespace quorix::platform::environment {

std::optional<std::string_view> find(const std::vector<std::string>& all, std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  std::optional<std::string_view> folded;
  for (const auto& e : all) {
    std::string_view entry(e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    if (entry.substr(0, eq) == name) return entry.substr(eq + 1);
    if (!folded && text::iequals_ascii(entry.substr(0, eq), name)) folded = entry.substr(eq + 1);
  }
  return folded;
}

std::optional<std::string> get(std::string_view name) {
  const auto all = entries();
  auto value = find(all, name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

}  // namespace quorix::platform::environment
