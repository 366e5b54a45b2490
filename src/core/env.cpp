#include "core/env.hpp"

#include <vector>

#include "base/text.hpp"

namespace quorix::env {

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
