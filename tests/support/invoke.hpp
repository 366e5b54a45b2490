#pragma once
#include <string>

#include "base/json.hpp"
#include "bridge/reply.hpp"

namespace quorix::test {

// Sets, once per test process, the hooks that a program's wiring sets before its first command
// (the live SteamVR settings opener; not the sidecar source: this process is no launcher).
// invoke() does it first; a test that replaces a hook does it before.
void wire_once();

// Calls a registered command the way a host does, awaiting async ones.
bridge::Result invoke(const std::string& name, const json& args = json::object());
// The JSON result of a command that must succeed.
ordered_json invoke_ok(const std::string& name, const json& args = json::object());

}  // namespace quorix::test
