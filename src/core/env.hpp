#pragma once
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"

namespace quorix::env {

using platform::environment::get;

// One reading of the environment, for many look-ups in a row; finds what get() finds.
class Snapshot {
 public:
  Snapshot();
  std::optional<std::string_view> find(std::string_view name) const;

 private:
  std::vector<std::string> entries_;  // "NAME=value"
};

// The longest path Windows accepts, in UTF-16 code units.
inline constexpr std::size_t max_path_length = 32767;
inline constexpr const char* path_too_long = "Chemin trop long : plus de ";  // + limit + " caractères"

// Replaces %NAME% references by the values of the environment variables they name.
// "%%" is skipped, a lone "%" stays, unknown names stay as written. The names found in the
// text are applied in their order, each to the whole text as it stands, so a value may
// bring references that a later name replaces. A text, result or step in between longer
// than `max_length` UTF-16 code units is refused.
std::expected<std::string, std::string> expand_percent_vars(std::string_view text,
                                                            std::size_t max_length = max_path_length);

}  // namespace quorix::env
