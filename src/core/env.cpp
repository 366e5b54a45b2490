#include "core/env.hpp"

#include <vector>

#include "core/text.hpp"
#include "platform/environment.hpp"

namespace quorix::env {

std::optional<std::string> get(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  std::optional<std::string> folded;
  for (const auto& e : platform::environment::entries()) {
    std::string_view entry(e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    if (entry.substr(0, eq) == name) return std::string(entry.substr(eq + 1));
    if (!folded && text::iequals_ascii(entry.substr(0, eq), name)) folded = std::string(entry.substr(eq + 1));
  }
  return folded;
}

std::string expand_percent_vars(std::string_view input) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (true) {
    size_t open = input.find('%', pos);
    if (open == std::string_view::npos) break;
    size_t close = input.find('%', open + 1);
    if (close == std::string_view::npos) break;
    if (close > open + 1) names.emplace_back(input.substr(open + 1, close - open - 1));
    pos = close + 1;
  }

  std::string out(input);
  for (const auto& name : names) {
    if (auto value = get(name)) out = text::replace_all(out, "%" + name + "%", *value);
  }
  return out;
}

}  // namespace quorix::env
