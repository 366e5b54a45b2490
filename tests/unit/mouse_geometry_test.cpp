/*
 * Checks the mouse geometry: compute_plane turns three calibration targets and their normals into
 * a rectangle in tracking space sized and placed after a detected monitor, cast_ray meets a
 * pointer ray with those rectangles and converts the meeting point into a desktop pixel, and
 * forward_of and tip_of derive the ray from a tracker pose. The planes come first and are then
 * passed to cast_ray as a list whose indices are the Hit's plane numbers and the optional last
 * monitor. Degenerate or NaN input must give an error or no hit, never a NaN pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mouse/geometry.hpp"

namespace {

using namespace quorix::mouse;
using quorix::platform::Monitor;
using quorix::vr::api::Matrix34;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Each Monitor is given as id, left, top, pixel width and height and a flag that the fallback test
// below treats as primary; HDMI-1 sits right of DP-1, from x 1920.
const std::vector<Monitor> one_monitor = {{"DP-1", 0, 0, 1920, 1080, true}};
const std::vector<Monitor> two_monitors = {{"DP-1", 0, 0, 1920, 1080, true}, {"HDMI-1", 1920, 0, 1920, 1080, false}};

// Targets 0.5 m apart on a wall 2 m in front (towards -Z), at 1.5 m height.
MonitorCalibration wall(const std::string& id, float z) {
  // All three normals face +Z, towards a viewer at the origin looking down -Z.
  return {id, {{-0.5f, 1.5f, z}, {0, 1.5f, z}, {0.5f, 1.5f, z}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
}

void expect_near(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-5);
  EXPECT_NEAR(got.y, want.y, 1e-5);
  EXPECT_NEAR(got.z, want.z, 1e-5);
}

// The side targets land a quarter of the width from the centre, so 0.5 m apart gives 0.5 / 0.25 =
// 2 m of width; the height follows the monitor's aspect, 2 × 1080 / 1920 = 1.125 m.
TEST(MouseGeometry, PlaneOfThreeTargetsHalfAMetreApartOnA1920x1080Monitor) {
  const auto plane = compute_plane(wall("DP-1", -2), one_monitor);
  ASSERT_TRUE(plane) << plane.error();
  EXPECT_FLOAT_EQ(plane->width, 2.0f);
  EXPECT_FLOAT_EQ(plane->height, 1.125f);
  // 1.0 m left of and 0.5625 m above the centre target.
  expect_near(plane->origin, {-1.0f, 2.0625f, -2});
  expect_near(plane->right, {1, 0, 0});
  // `down` points along -Y, so pixel rows grow downwards while tracking-space height grows
  // upwards.
  expect_near(plane->down, {0, -1, 0});
  expect_near(plane->normal, {0, 0, 1});
  // The pixel rectangle is copied from the monitor matched by id.
  EXPECT_EQ(std::tie(plane->left, plane->top, plane->pixel_width, plane->pixel_height),
            std::make_tuple(0, 0, 1920, 1080));
}

TEST(MouseGeometry, UnusableCalibrationsGiveNoPlane) {
  struct Case {
    const char* name;
    MonitorCalibration calibration;
    std::vector<Monitor> monitors;
    std::string error;
  };
  auto with = [](auto change) {
    auto c = wall("DP-1", -2);
    change(c);
    return c;
  };
  // Too few points or normals, no usable monitor and any collinear, coincident, cancelling or NaN
  // input must each give their own message.
  const Case cases[] = {
      {"two points", with([](auto& c) { c.points.pop_back(); }), one_monitor, "Il faut 3 points de calibration"},
      {"two normals", with([](auto& c) { c.normals.pop_back(); }), one_monitor, "Il faut 3 points de calibration"},
      {"no monitor", wall("DP-1", -2), {}, "Aucun moniteur détecté"},
      {"side targets at one spot", with([](auto& c) { c.points[2] = c.points[0]; }), one_monitor,
       "Points de calibration alignés ou confondus"},
      {"normals that cancel out", with([](auto& c) {
         // The normals add up to zero, so no facing direction can be derived from them.
         c.normals = {{0, 0, 1}, {0, 0, -1}, {0, 0, 0}};
       }),
       one_monitor, "Points de calibration alignés ou confondus"},
      {"normal along the targets' line", with([](auto& c) {
         // The normal lies along the targets' line, so it cannot be the normal of a plane holding
         // that line.
         c.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
       }),
       one_monitor, "Points de calibration alignés ou confondus"},
      {"NaN point", with([](auto& c) { c.points[1].y = nan; }), one_monitor,
       "Points de calibration alignés ou confondus"},
      {"NaN normal", with([](auto& c) { c.normals[0].x = nan; }), one_monitor,
       "Points de calibration alignés ou confondus"},
      {"monitor without height", wall("DP-1", -2), {{"DP-1", 0, 0, 1920, 0, true}}, "Aucun moniteur détecté"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plane = compute_plane(c.calibration, c.monitors);
    ASSERT_FALSE(plane);
    EXPECT_EQ(plane.error(), c.error);
  }
  // cases[3] has coincident side targets; compute_planes drops calibrations that fail and keeps
  // the others, so only HDMI-1 remains.
  const auto planes = compute_planes({cases[3].calibration, wall("HDMI-1", -2)}, two_monitors);
  ASSERT_EQ(planes.size(), 1u);
  EXPECT_EQ(planes[0].monitor_name, "HDMI-1");
}

// monitor_for tries the exact id, then the monitor flagged primary, then the first listed, and
// returns nothing only for an empty list.
TEST(MouseGeometry, CalibrationOfAnUnpluggedMonitorFallsBackToThePrimaryThenTheFirst) {
  const std::vector<Monitor> no_primary = {{"A", 10, 20, 800, 600, false}, {"B", 810, 20, 800, 600, false}};
  EXPECT_EQ(monitor_for("HDMI-1", two_monitors)->id, "HDMI-1");
  EXPECT_EQ(monitor_for("gone", two_monitors)->id, "DP-1");
  EXPECT_EQ(monitor_for("gone", no_primary)->id, "A");
  EXPECT_FALSE(monitor_for("gone", {}));
  // The plane keeps the calibration's own id as its name but takes the pixel rectangle of the
  // fallback monitor, here DP-1.
  const auto plane = compute_plane(wall("gone", -2), two_monitors);
  ASSERT_TRUE(plane);
  EXPECT_EQ(plane->monitor_name, "gone");
  EXPECT_EQ(plane->pixel_width, 1920);
  EXPECT_EQ(plane->left, 0);
}

// The point of a plane at the centre of pixel (px, py) of its monitor.
Vec3 pixel_centre(const MonitorPlane& p, int px, int py) {
  // The 0.5 aims at the pixel's centre, so a cast ray never lands on a border between two pixels;
  // e.g. px 960 gives s = 960.5 / 1920.
  const float s = (static_cast<float>(px - p.left) + 0.5f) / static_cast<float>(p.pixel_width);
  const float u = (static_cast<float>(py - p.top) + 0.5f) / static_cast<float>(p.pixel_height);
  return p.origin + (s * p.width) * p.right + (u * p.height) * p.down;
}

// The `last` argument is the index of the monitor hit before; it is kept while still hit even when
// a nearer plane also lies on the ray, and an index past the end is ignored.
TEST(MouseGeometry, RayMeetsTheNearestPlaneUnlessTheLastMonitorIsStillHit) {
  // Two monitors on walls 2 m and 1 m away, in front of each other.
  const auto far_wall = compute_plane(wall("DP-1", -2), two_monitors);
  const auto near_wall = compute_plane(wall("HDMI-1", -1), two_monitors);
  ASSERT_TRUE(far_wall && near_wall);
  const std::vector<MonitorPlane> one = {*far_wall};
  const std::vector<MonitorPlane> both = {*far_wall, *near_wall};
  const std::vector<MonitorPlane> twice = {*far_wall, *far_wall};
  const Vec3 eye{0, 1.5f, 0};
  // Directions are unit vectors from the eye at 1.5 m height.
  auto towards = [&](Vec3 target) { return normalise(target - eye); };
  const Vec3 centre = towards({0, 1.5f, -2});
  struct Case {
    const char* name;
    std::vector<MonitorPlane> planes;
    Vec3 tip, direction;
    std::optional<std::size_t> last;
    std::optional<Hit> want;
  };
  // On the far wall x = 1 m is the right edge exactly (s = 1), which must clamp to pixel 1919
  // instead of 1920; the parallel, almost parallel, behind-the-tip and tip-on-the-wall rays must
  // all give no hit.
  const Case cases[] = {
      {"centre", one, eye, centre, {}, Hit{0, 960, 540}},
      {"a pixel near the top left", one, eye, towards(pixel_centre(*far_wall, 37, 12)), {}, Hit{0, 37, 12}},
      {"a pixel near the bottom right", one, eye, towards(pixel_centre(*far_wall, 1900, 1070)), {}, Hit{0, 1900, 1070}},
      {"right edge stays on the monitor", one, eye, towards({1, 1.5f, -2}), {}, Hit{0, 1919, 540}},
      {"beside the picture", one, eye, towards({1.5f, 1.5f, -2}), {}, std::nullopt},
      {"above the picture", one, eye, towards({0, 2.5f, -2}), {}, std::nullopt},
      {"parallel to the wall", one, eye, {1, 0, 0}, {}, std::nullopt},
      {"almost parallel", one, eye, normalise({1, 0, -1e-7f}), {}, std::nullopt},
      {"wall behind the tip", one, {0, 1.5f, -3}, {0, 0, -1}, {}, std::nullopt},
      {"pointing away", one, eye, {0, 0, 1}, {}, std::nullopt},
      {"tip on the wall", one, {0, 1.5f, -2}, {0, 0, -1}, {}, std::nullopt},
      {"zero direction", one, eye, {0, 0, 0}, {}, std::nullopt},
      {"NaN direction", one, eye, {nan, 0, -1}, {}, std::nullopt},
      {"NaN tip", one, {nan, 1.5f, 0}, centre, {}, std::nullopt},
      {"nearer plane wins", both, eye, centre, {}, Hit{1, 1920 + 960, 540}},
      {"last monitor kept though farther", both, eye, centre, 0, Hit{0, 960, 540}},
      {"last monitor nearer", both, eye, centre, 1, Hit{1, 1920 + 960, 540}},
      // The near wall spans the wider angle: a ray past the far wall's edge meets the near one only.
      {"last monitor missed, other hit", both, eye, towards({0.81f, 1.5f, -1}), 0, Hit{1, 1920 + 1737, 540}},
      {"both missed", both, eye, towards({1.6f, 1.5f, -1}), 1, std::nullopt},
      {"tie goes to the first", twice, eye, centre, {}, Hit{0, 960, 540}},
      {"last monitor out of range", one, eye, centre, 7, Hit{0, 960, 540}},
  };
  // The near wall spans x from -1 to 1 m at z = -1, so the ray towards x = 0.81 meets it at s =
  // 1.81 / 2 = 0.905, pixel 0.905 × 1920 = 1737.6 → 1737, plus HDMI-1's left of 1920; at z = -2
  // the same ray reaches x = 1.62, past the far wall's edge.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = cast_ray(c.planes, c.tip, c.direction, c.last);
    ASSERT_EQ(hit.has_value(), c.want.has_value());
    if (!hit) continue;
    EXPECT_EQ(hit->plane, c.want->plane);
    EXPECT_EQ(hit->x, c.want->x);
    EXPECT_EQ(hit->y, c.want->y);
  }
}

TEST(MouseGeometry, DegeneratePlanesNeverPutANaNOnTheCursor) {
  // Each plane is cast with `last` set to 0, so even the path that keeps the previous monitor must
  // reject it.
  MonitorPlane flat;  // zero axes and sizes, as an edited or broken state could hold
  flat.pixel_width = 1920;
  flat.pixel_height = 1080;
  // Starts from a valid plane so that only the zeroed width, or below the NaN height, is at fault.
  MonitorPlane zero_width = *compute_plane(wall("DP-1", -2), one_monitor);
  zero_width.width = 0;
  MonitorPlane nan_height = zero_width;
  nan_height.width = 2;
  nan_height.height = nan;
  for (const auto& plane : {flat, zero_width, nan_height}) {
    const auto hit = cast_ray({plane}, {0, 1.5f, 0}, {0, 0, -1}, 0);
    EXPECT_FALSE(hit) << hit->x << "," << hit->y;
  }
}

// Matrix34 is filled as three rows of four: the three axes and the position are its columns.
Matrix34 pose(Vec3 x_axis, Vec3 y_axis, Vec3 z_axis, Vec3 position) {
  Matrix34 m{};
  const Vec3 columns[4] = {x_axis, y_axis, z_axis, position};
  for (int c = 0; c < 4; ++c) {
    m.m[0][c] = columns[c].x;
    m.m[1][c] = columns[c].y;
    m.m[2][c] = columns[c].z;
  }
  return m;
}

TEST(MouseGeometry, PointingAxesAndTip) {
  // Turned 90 degrees about Y: local X points to -Z, local Z to +X.
  const Matrix34 turned = pose({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {1, 2, 3});
  struct Case {
    std::uint8_t axis;
    const char* label;
    std::optional<Vec3> forward;
  };
  // Axis codes 0 to 5 stand for +X, -X, +Y, -Y, +Z and -Z of the tracker; any other code has the
  // label "?" and no forward direction.
  const Case cases[] = {
      {0, "+X", Vec3{0, 0, -1}}, {1, "-X", Vec3{0, 0, 1}},  {2, "+Y", Vec3{0, 1, 0}}, {3, "-Y", Vec3{0, -1, 0}},
      {4, "+Z", Vec3{1, 0, 0}},  {5, "-Z", Vec3{-1, 0, 0}}, {6, "?", std::nullopt},   {255, "?", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.axis));
    EXPECT_STREQ(axis_label(c.axis), c.label);
    const auto forward = forward_of(turned, c.axis);
    ASSERT_EQ(forward.has_value(), c.forward.has_value());
    if (forward) expect_near(*forward, *c.forward);
  }
  // The offset is taken along the tracker's local axes and added to its position: 0.09 × Y (0, 1,
  // 0) + 0.04 × Z (1, 0, 0) = (0.04, 0.09, 0), plus (1, 2, 3).
  expect_near(tip_of(turned, {0, 0.09f, 0.04f}), {1.04f, 2.09f, 3});
  // A scaled rotation still points with a unit vector; a collapsed one points nowhere.
  expect_near(*forward_of(pose({0, 0, -3}, {}, {}, {}), 0), {0, 0, -1});
  // A zero column still yields a vector, the zero one, instead of no value.
  expect_near(*forward_of(pose({}, {}, {}, {}), 4), {0, 0, 0});
}

}  // namespace
