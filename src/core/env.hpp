#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace quorix::env {

using platform::environment::get;

// Replaces %NAME% references by the values of the environment variables they name.
// "%%" is skipped, a lone "%" stays, unknown names stay as written.
std::string expand_percent_vars(std::string_view text);

}  // namespace quorix::env
