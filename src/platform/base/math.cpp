#include "platform/base/math.h"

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
    sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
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

// The game's arc tangent and sine are computed here from + - * / alone, in double precision and
// rounded once to float, so every build gives the same bits: the C libraries differ in the last
// bit (musl's atanf(inf) is one float below pi/2, glibc's is pi/2 rounded), and a duel must play
// the same on every device. Accurate to well under a float's last bit.
namespace {

constexpr double kPiD = 3.14159265358979323846;

// atan(t) for |t| <= tan(pi/12), by its series: 15 terms leave an error below 1e-17.
double atanSmall(double t) {
    const double t2 = t * t;
    double sum = 0;
    for (int k = 29; k >= 1; k -= 2) sum = 1.0 / k - t2 * sum;
    return t * sum;
}

double atanDouble(double x) {
    if (x != x) return x;  // NaN
    const bool negative = x < 0;
    double a = negative ? -x : x;
    double base = 0;
    bool inverted = false;
    if (a > 1) {  // atan(a) = pi/2 - atan(1/a); 1/inf is 0
        a = 1 / a;
        inverted = true;
    }
    constexpr double kTanPi12 = 0.26794919243112270;  // 2 - sqrt(3)
    constexpr double kSqrt3 = 1.73205080756887729;
    if (a > kTanPi12) {  // atan(a) = pi/6 + atan((a sqrt3 - 1) / (a + sqrt3))
        a = (a * kSqrt3 - 1) / (a + kSqrt3);
        base = kPiD / 6;
    }
    double r = base + atanSmall(a);
    if (inverted) r = kPiD / 2 - r;
    return negative ? -r : r;
}

// sin and cos of |r| <= pi/4 by their series (errors below 1e-17).
double sinSmall(double r) {
    const double r2 = r * r;
    double term = r, sum = r;
    for (int k = 1; k <= 10; ++k) {
        term *= -r2 / ((2.0 * k) * (2.0 * k + 1));
        sum += term;
    }
    return sum;
}
double cosSmall(double r) {
    const double r2 = r * r;
    double term = 1, sum = 1;
    for (int k = 1; k <= 10; ++k) {
        term *= -r2 / ((2.0 * k - 1) * (2.0 * k));
        sum += term;
    }
    return sum;
}

double sinDouble(double x) {
    if (x != x || x - x != 0) return x - x;  // NaN for NaN and the infinities
    // x = n pi/2 + r, with pi/2 in two parts so that r keeps its precision for the arguments a
    // game's clocks reach (|x| up to about 1e6).
    constexpr double kPiHalfHi = 1.5707963267341256;    // pi/2 with its low bits cleared
    constexpr double kPiHalfLo = 6.077100506506192e-11;  // pi/2 - kPiHalfHi
    const double n = std::nearbyint(x / (kPiD / 2));
    const double r = (x - n * kPiHalfHi) - n * kPiHalfLo;
    switch (static_cast<long long>(std::fmod(n, 4.0) + 4) % 4) {
        case 0: return sinSmall(r);
        case 1: return cosSmall(r);
        case 2: return -sinSmall(r);
        default: return -cosSmall(r);
    }
}

}  // namespace

float atanf32(float x) { return static_cast<float>(atanDouble(static_cast<double>(x))); }
float sinf32(float x) { return static_cast<float>(sinDouble(static_cast<double>(x))); }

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
    double u = static_cast<double>(bits) / static_cast<double>((1u << 24) - 1);
    return static_cast<float>(min + (max - min) * u);
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<int64_t>(next() % span));
}

}  // namespace engine
