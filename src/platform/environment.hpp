#pragma once
// This process's environment variables.
#include <string>
#include <vector>

namespace quorix::platform::environment {

// Every variable as "NAME=value", in UTF-8 and in the system's order.
std::vector<std::string> entries();

}  // namespace quorix::platform::environment
