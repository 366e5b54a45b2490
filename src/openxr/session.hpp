#pragma once
// One attempt of the sidecar: an OpenXR instance with a headless session and the tracker
// action set, then the 30 ms loop that reports button changes, until the session is lost or
// something fails.
#include <expected>
#include <functional>
#include <string>

#include "openxr/runtime_loader.hpp"

namespace quorix::openxr {

struct AttemptOutput {
  // A whole protocol line, with its line feed.
  std::function<void(const std::string&)> line;
  // A diagnostic text, without the sidecar's prefix.
  std::function<void(const std::string&)> diagnostic;
};

// Runs until the runtime ends the session (an empty result) or a step fails (its
// diagnostic text). Every OpenXR object it made is released before it returns.
std::expected<void, std::string> run_attempt(const Loader& loader, const AttemptOutput& out);

}  // namespace quorix::openxr
