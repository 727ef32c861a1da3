/*
 * Builds and takes apart rotations through glm, blends values with a clamped t, and produces the
 * run's random numbers. Both Random::range forms draw from next(), which steps the shared state,
 * so an extra draw anywhere shifts every later result of the same seed.
 */
#include "platform/math.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace engine {

Quat eulerDegrees(Vec3 d) {
    // z first, then x, then y, so yaw is applied last (as fighters and cameras are authored).
    Quat qx = glm::angleAxis(glm::radians(d.x), Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(glm::radians(d.y), Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(glm::radians(d.z), Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vec3 toEulerDegrees(Quat q) {
    // Inverse of eulerDegrees (R = Ry * Rx * Rz).
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Column-major: m[col][row].
    float sx = -m[2][1];
    // Rounding can push the sine slightly past 1, where asin would give NaN.
    sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near 90 degrees of pitch, yaw and roll turn about the same axis, so yaw takes both: (90,
        // 30, 10) comes back as about (90, 20, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return glm::degrees(Vec3(x, y, z));
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    if (glm::length(forward) < 1e-6f) return identityRotation();
    Vec3 f = glm::normalize(forward);
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);  // forward parallel to up
    // Reached when forward lies along z and up gives no usable side either.
    if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: local x, y, z in world space
    return glm::normalize(glm::quat_cast(m));
}

Quat slerp(Quat a, Quat b, float t) {
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return glm::slerp(a, b, t);
}

Vec3 lerp(Vec3 a, Vec3 b, float t) {
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return a + (b - a) * t;
}

float lerp(float a, float b, float t) {
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return a + (b - a) * t;
}

float atanf32(float x) { return std::atan(x); }
float sinf32(float x) { return std::sin(x); }

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::reseed(uint64_t seed) {
    uint64_t s = seed;
    // splitmix advances s, so the two words come from different inputs and differ. They are thus
    // never both zero, a state next() could not leave.
    state_[0] = splitmix(s);
    state_[1] = splitmix(s);
}

uint64_t Random::next() {
    // xoroshiro128+
    uint64_t s0 = state_[0], s1 = state_[1];
    uint64_t result = s0 + s1;
    s1 ^= s0;
    state_[0] = rotl(s0, 24) ^ s1 ^ (s1 << 16);
    state_[1] = rotl(s1, 37);
    return result;
}

float Random::range(float min, float max) {
    // 24 random bits over [0, 2^24] inclusive, so both ends can come out.
    uint64_t bits = next() >> 40;
    // Dividing by 16777215, the largest 24-bit value, lets u reach exactly 1.
    double u = static_cast<double>(bits) / static_cast<double>((1u << 24) - 1);
    return static_cast<float>(min + (max - min) * u);
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened first, as the span from INT_MIN to INT_MAX overflows an int. For range(3, 7) the
    // span is 4, giving 3 to 6.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<int64_t>(next() % span));
}

}  // namespace engine
