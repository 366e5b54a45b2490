#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorix::env {

// Looks a variable up the way Windows does: the name is compared without regard to
// ASCII case. An exact-case match wins when several variables differ only by case.
std::optional<std::string> get(std::string_view name);

// Replaces %NAME% references by the values of the environment variables they name.
// "%%" is skipped, a lone "%" stays, unknown names stay as written.
std::string expand_percent_vars(std::string_view text);

}  // namespace quorix::env
