#include "software/launch_commands.hpp"

namespace quorix::software {

void register_launch_commands(bridge::Table&) {}

}  // namespace quorix::software
