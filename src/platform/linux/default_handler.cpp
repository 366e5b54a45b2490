#include "platform/default_handler.hpp"

#include "platform/process.hpp"

namespace quorix::platform {

std::expected<void, std::string> open_with_default_handler(const std::string& target) {
  if (target.empty() || target.front() == '-') return std::unexpected(not_a_target);
  process::Options options;
  options.no_window = false;
  // xdg-open may wait for the program it starts; the launcher never does.
  return process::spawn_detached("xdg-open", {target}, options);
}

}  // namespace quorix::platform
