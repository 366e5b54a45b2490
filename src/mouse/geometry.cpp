/*
 * Turns three recorded tip positions and tracker normals into a rectangle in space for one
 * monitor, then casts a pointer ray against those rectangles to find the virtual-screen pixel it
 * hits. compute_plane resolves the monitor and derives the rectangle's axes and size from the
 * points and the monitor's aspect ratio; it rejects degenerate results, and compute_planes keeps
 * only the successes. tip_of and forward_of turn a tracker pose into the ray's start and
 * direction, which cast_ray intersects with each plane.
 */
#include "mouse/geometry.hpp"

#include <algorithm>
#include <cmath>

#include "mouse/messages.hpp"

namespace quorix::mouse {

namespace {

// normalise returns the zero vector for degenerate input, so zero marks a direction that could not
// be formed.
bool usable(Vec3 unit) { return unit != Vec3{}; }

// The pixel at a fraction of a monitor's side; the far edge (fraction 1) is the last pixel,
// not the first pixel of the neighbouring monitor.
int pixel_at(float fraction, int size) {
  // Example: fraction 1 on a 1920-pixel side gives 1920, which is clamped to 1919, and fraction
  // 0.5 gives 960. A side of size 0 clamps to 0.
  const auto p = static_cast<long long>(std::trunc(static_cast<double>(fraction) * size));
  return static_cast<int>(std::clamp<long long>(p, 0, std::max(0, size - 1)));
}

}  // namespace

std::optional<platform::Monitor> monitor_for(const std::string& monitor_id,
                                             const std::vector<platform::Monitor>& monitors) {
  if (monitors.empty()) return std::nullopt;
  for (const auto& m : monitors)
    if (m.id == monitor_id) return m;
  // With no monitor of that id, the primary is used, then the first one listed.
  for (const auto& m : monitors)
    if (m.is_primary) return m;
  return monitors.front();
}

std::expected<MonitorPlane, std::string> compute_plane(const MonitorCalibration& c,
                                                       const std::vector<platform::Monitor>& monitors) {
  const auto monitor = monitor_for(c.monitor_id, monitors);
  if (!monitor) return std::unexpected(messages::no_monitor);
  // Only the first three points and normals are used; any extra ones are ignored.
  if (c.points.size() < 3 || c.normals.size() < 3) return std::unexpected(messages::three_points);
  const Vec3 p0 = c.points[0], p1 = c.points[1], p2 = c.points[2];
  MonitorPlane plane;
  plane.monitor_name = c.monitor_id;
  // Points 0 and 2 are the 25 % and 75 % targets, half the width apart, so the width is twice
  // their distance. Example: 0.5 m apart gives a 1 m wide picture.
  plane.right = normalise(p2 - p0);
  plane.width = 2 * length(p2 - p0);
  plane.normal = normalise((1.0f / 3) * (c.normals[0] + c.normals[1] + c.normals[2]));
  // Up is perpendicular to both the normal and the right axis. It is flipped to point towards
  // positive y, whichever way the cross product turned out.
  Vec3 up = normalise(cross(plane.normal, plane.right));
  if (up.y < 0) up = -up;
  if (monitor->width <= 0 || monitor->height <= 0) return std::unexpected(messages::no_monitor);
  // Height follows from the pixel aspect ratio. Example: a picture 1 m wide on a 1920x1080 monitor
  // is 0.5625 m high.
  plane.height = plane.width / (static_cast<float>(monitor->width) / static_cast<float>(monitor->height));
  // Point 1 is the centre target, so the top-left corner lies half a width to the left of it and
  // half a height above it.
  plane.origin = p1 - (plane.width / 2) * plane.right + (plane.height / 2) * up;
  plane.down = -up;
  // The check comes after the arithmetic because normalise yields zero and divisions yield
  // infinity or NaN rather than failing. !(height > 0) also rejects NaN.
  if (!usable(plane.right) || !usable(plane.normal) || !usable(up) || !finite(plane.origin) ||
      !std::isfinite(plane.width) || !(plane.height > 0) || !std::isfinite(plane.height))
    return std::unexpected(messages::flat_plane);
  plane.left = monitor->x;
  plane.top = monitor->y;
  plane.pixel_width = monitor->width;
  plane.pixel_height = monitor->height;
  return plane;
}

std::vector<MonitorPlane> compute_planes(const std::vector<MonitorCalibration>& calibrations,
                                         const std::vector<platform::Monitor>& monitors) {
  std::vector<MonitorPlane> planes;
  for (const auto& c : calibrations)
    if (auto plane = compute_plane(c, monitors)) planes.push_back(std::move(*plane));
  return planes;
}

const char* axis_label(std::uint8_t axis) {
  // Even indices are a positive column and odd ones the negated column, with axis / 2 choosing the
  // column, as forward_of reads them.
  static constexpr const char* labels[axis_count] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
  return axis < axis_count ? labels[axis] : "?";
}

Vec3 tip_of(const vr::api::Matrix34& pose, Vec3 o) {
  return position_of(pose) + o.x * column_of(pose, 0) + o.y * column_of(pose, 1) + o.z * column_of(pose, 2);
}

std::optional<Vec3> forward_of(const vr::api::Matrix34& pose, std::uint8_t axis) {
  if (axis >= axis_count) return std::nullopt;
  // Example: axis 3 is column 1 negated, which is -Y.
  const Vec3 column = column_of(pose, axis / 2);
  return normalise(axis % 2 == 0 ? column : -column);
}

std::optional<Hit> cast_ray(const std::vector<MonitorPlane>& planes, Vec3 tip, Vec3 direction,
                            std::optional<std::size_t> last_monitor) {
  std::optional<Hit> best;
  float best_t = 0;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const auto& p = planes[i];
    const float k = dot(p.normal, direction);
    // A ray nearly parallel to the plane (|k| below 1e-6) is skipped.
    if (!std::isfinite(k) || std::fabs(k) < 1e-6f) continue;
    // direction is a unit vector, so t is the distance in metres along the ray; only hits in front
    // of the tip count.
    const float t = dot(p.normal, p.origin - tip) / k;
    if (!std::isfinite(t) || t <= 0) continue;
    const Vec3 on_plane = tip + t * direction;
    // right and down are unit vectors, so each dot product gives metres along that side; dividing
    // by the side's size gives a 0 to 1 fraction. The negated test also rejects NaN.
    const float s = dot(on_plane - p.origin, p.right) / p.width;
    if (!(s >= 0 && s <= 1)) continue;
    const float u = dot(on_plane - p.origin, p.down) / p.height;
    if (!(u >= 0 && u <= 1)) continue;
    const Hit hit{i, p.left + pixel_at(s, p.pixel_width), p.top + pixel_at(u, p.pixel_height)};
    // The last monitor wins as soon as it is hit, even when a nearer plane comes later in the
    // list. Otherwise the smallest t wins, and the strict comparison keeps the first plane on
    // ties.
    if (last_monitor == i) return hit;
    if (!best || t < best_t) {
      best = hit;
      best_t = t;
    }
  }
  return best;
}

}  // namespace quorix::mouse
