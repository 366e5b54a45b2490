#pragma once
// Records keep their declared member order (ordered_json); files whose members are
// sorted by name use plain json.
#include <nlohmann/json.hpp>

namespace quorix {
using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
}  // namespace quorix
