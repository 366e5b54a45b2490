#pragma once
// Where a projected picture stands in space, and where a pointer's ray meets it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "mouse/vec3.hpp"
#include "platform/monitors.hpp"
#include "vr/runtime_api.hpp"

namespace quorix::mouse {

// One calibrated monitor: the tip positions recorded at the three targets (25 %, 50 % and
// 75 % of the width, on the horizontal centre line) and the tracker's Z axis at each.
struct MonitorCalibration {
  std::string monitor_id;
  std::vector<Vec3> points;
  std::vector<Vec3> normals;
};

// A monitor's picture in space: top-left corner, unit axes along its width and down its
// height, size in metres, unit normal, and the monitor's pixel rectangle.
struct MonitorPlane {
  std::string monitor_name;
  Vec3 origin, right, down;
  float width = 0, height = 0;
  Vec3 normal;
  int left = 0, top = 0, pixel_width = 0, pixel_height = 0;
};

// The monitor a calibration belongs to: the one of that name, else the primary, else the
// first; nullopt when there is none.
std::optional<platform::Monitor> monitor_for(const std::string& monitor_id,
                                             const std::vector<platform::Monitor>& monitors);

// The plane of one calibration. A calibration whose points or normals give no usable
// rectangle (coincident points, normals that cancel out) fails, so no plane can lead to a
// NaN cursor position.
std::expected<MonitorPlane, std::string> compute_plane(const MonitorCalibration& calibration,
                                                       const std::vector<platform::Monitor>& monitors);

// The planes of every calibration that yields one, in calibration order.
std::vector<MonitorPlane> compute_planes(const std::vector<MonitorCalibration>& calibrations,
                                         const std::vector<platform::Monitor>& monitors);

inline constexpr std::uint8_t axis_count = 6;

// "+X", "-X", "+Y", "-Y", "+Z", "-Z"; "?" out of range.
const char* axis_label(std::uint8_t axis);

inline Vec3 position_of(const vr::api::Matrix34& pose) { return {pose.m[0][3], pose.m[1][3], pose.m[2][3]}; }
inline Vec3 column_of(const vr::api::Matrix34& pose, int c) { return {pose.m[0][c], pose.m[1][c], pose.m[2][c]}; }

// The pointer's tip in space: position + rotation x offset.
Vec3 tip_of(const vr::api::Matrix34& pose, Vec3 tip_offset);

// The pointing direction of an axis (column axis / 2 of the rotation, negated for odd axes,
// normalised); nullopt for an axis above 5, which only an edited file can hold.
std::optional<Vec3> forward_of(const vr::api::Matrix34& pose, std::uint8_t axis);

struct Hit {
  std::size_t plane = 0;
  int x = 0, y = 0;  // virtual-screen pixels
};

// The plane the ray from `tip` along `direction` meets in front of the tip, inside its
// rectangle: the last monitor when it is still hit, else the nearest (first on ties).
std::optional<Hit> cast_ray(const std::vector<MonitorPlane>& planes, Vec3 tip, Vec3 direction,
                            std::optional<std::size_t> last_monitor);

}  // namespace quorix::mouse
