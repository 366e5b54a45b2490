/*
 * Reads the environment once at construction; find searches that copy, so later changes are not
 * seen.
 */
#include "core/env.hpp"

namespace quorix::env {

Snapshot::Snapshot() : entries_(platform::environment::entries()) {}

std::optional<std::string_view> Snapshot::find(std::string_view name) const {
  return platform::environment::find(entries_, name);
}

}  // namespace quorix::env
