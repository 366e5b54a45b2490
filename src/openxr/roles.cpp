/*
 * Linear search of tracker_roles; the match is exact and case-sensitive.
 */
#include "openxr/roles.hpp"

#include <algorithm>

namespace quorix::openxr {

bool is_tracker_role(std::string_view role) { return std::ranges::find(tracker_roles, role) != tracker_roles.end(); }

}  // namespace quorix::openxr
