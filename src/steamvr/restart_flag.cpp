/*
 * One process-wide atomic flag, so raising, reading and clearing it from different threads needs
 * no lock.
 */
#include "steamvr/restart_flag.hpp"

#include <atomic>

namespace quorix::steamvr {

namespace {
std::atomic<bool> needed{false};
}

void mark_restart_needed() { needed = true; }
bool restart_needed() { return needed; }
void clear_restart_needed() { needed = false; }

}  // namespace quorix::steamvr
