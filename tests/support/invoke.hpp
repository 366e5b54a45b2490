#pragma once
#include <string>

#include "base/json.hpp"
#include "bridge/reply.hpp"

namespace quorix::test {

// Calls a registered command the way a host does, awaiting async ones.
bridge::Result invoke(const std::string& name, const json& args = json::object());
// The JSON result of a command that must succeed.
ordered_json invoke_ok(const std::string& name, const json& args = json::object());

}  // namespace quorix::test
