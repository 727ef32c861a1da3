#pragma once
// Vector and orientation maths for the game and the engine, on glm.
// World space: +y up, +z forward, +x right (left-handed, as the fighters' assets are authored).
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

/// RGBA colour, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

/// Single-precision pi, as the swipe classifier's conversions use it.
inline constexpr float kPi = 3.1415927f;

/// Identity rotation.
inline Quat identityRotation() { return Quat(1, 0, 0, 0); }
/// Rotation from Euler angles in degrees (applied z, then x, then y).
Quat eulerDegrees(Vec3 degrees);
/// Euler angles in degrees of a rotation (inverse of eulerDegrees, within the usual ranges).
Vec3 toEulerDegrees(Quat q);
/// Rotation that turns +z to `forward` and keeps +y as close to `up` as possible.
/// A zero `forward` gives the identity.
Quat lookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));
/// Spherical interpolation, t clamped to [0, 1].
Quat slerp(Quat a, Quat b, float t);
/// Linear interpolation, t clamped to [0, 1].
Vec3 lerp(Vec3 a, Vec3 b, float t);
float lerp(float a, float b, float t);
/// Single-precision arc tangent and sine, exactly as the game's formulas call them.
float atanf32(float x);
float sinf32(float x);

/// The one seedable generator of a run (`--seed`), so headless runs repeat exactly.
class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    /// Uniform float in the closed range [min, max].
    float range(float min, float max);
    /// Uniform int in [min, maxExclusive); returns min when the range is empty.
    int range(int min, int maxExclusive);
    uint64_t next();

private:
    uint64_t state_[2]{};
};

}  // namespace engine
