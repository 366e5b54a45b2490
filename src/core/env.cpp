#include "core/env.hpp"

#include "core/text.hpp"
#include "platform/environment.hpp"

namespace quorix::env {

Snapshot::Snapshot() : entries_(platform::environment::entries()) {}

std::optional<std::string_view> Snapshot::find(std::string_view name) const {
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  std::optional<std::string_view> folded;
  for (const auto& e : entries_) {
    std::string_view entry(e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    if (entry.substr(0, eq) == name) return entry.substr(eq + 1);
    if (!folded && text::iequals_ascii(entry.substr(0, eq), name)) folded = entry.substr(eq + 1);
  }
  return folded;
}

std::optional<std::string> get(std::string_view name) {
  const Snapshot environment;
  auto value = environment.find(name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

}  // namespace quorix::env
