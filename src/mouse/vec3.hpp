#pragma once
// Points and directions in the tracking runtime's standing space, metres.
#include <cmath>

namespace quorix::mouse {

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(float k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline bool finite(Vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// The unit vector along `a`; the zero vector for anything shorter than 1e-8 (or not finite),
// so that a degenerate input can only lead to "no hit", never to a NaN.
inline Vec3 normalise(Vec3 a) {
  const float n = length(a);
  if (!std::isfinite(n) || n < 1e-8f) return {};
  return (1.0f / n) * a;
}

}  // namespace quorix::mouse
