#pragma once
// The tracker roles the sidecar reads, in the order it reads them; each name is also the role
// key of the tracker records the buttons are ORed into.
#include <array>
#include <string_view>

namespace quorix::openxr {

inline constexpr std::array<std::string_view, 17> tracker_roles = {
    "left_foot", "right_foot", "left_shoulder", "right_shoulder", "left_elbow",      "right_elbow",
    "left_knee", "right_knee", "left_wrist",    "right_wrist",    "left_ankle",      "right_ankle",
    "waist",     "chest",      "camera",        "keyboard",       "handheld_object",
};

inline constexpr std::string_view role_path_prefix = "/user/vive_tracker_htcx/role/";

bool is_tracker_role(std::string_view role);

}  // namespace quorix::openxr
