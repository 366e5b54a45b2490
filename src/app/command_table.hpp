#pragma once
#include "bridge/table.hpp"

namespace quorix::app {

// Every command the back end offers, from every subsystem.
const bridge::Table& command_table();

}  // namespace quorix::app
