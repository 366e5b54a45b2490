#include "steamvr/commands.hpp"

namespace quorix::steamvr {

void register_commands(bridge::Table&) {}

}  // namespace quorix::steamvr
