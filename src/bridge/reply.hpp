#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "base/json.hpp"

namespace quorix::bridge {

// A reply carrying a file's bytes instead of JSON.
struct RawBytes {
  std::vector<std::uint8_t> bytes;
};

// A command's answer: a JSON value (null for commands that return nothing) or raw bytes.
// Results are ordered_json so records keep their declared member order.
using Reply = std::variant<ordered_json, RawBytes>;
using Result = std::expected<Reply, std::string>;

}  // namespace quorix::bridge
