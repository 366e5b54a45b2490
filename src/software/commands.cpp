#include "software/commands.hpp"

namespace quorix::software {

void register_commands(bridge::Table&) {}

}  // namespace quorix::software
