// The game's own arc tangent and sine: the same bits on every build (the C libraries differ in
// their last bit), and as accurate as the double-precision library functions rounded to float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/base/math.h"

namespace {

float fromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(GameMath, ArcTangentAtItsEdges) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, want;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {1.0f, static_cast<float>(3.14159265358979323846 / 4)},
        {-1.0f, -static_cast<float>(3.14159265358979323846 / 4)},
        {inf, static_cast<float>(3.14159265358979323846 / 2)},  // a vertical swipe: exactly 90 degrees
        {-inf, -static_cast<float>(3.14159265358979323846 / 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::atanf32(c.x), c.want) << c.x;
    EXPECT_TRUE(std::isnan(engine::atanf32(std::numeric_limits<float>::quiet_NaN())));
}

TEST(GameMath, ArcTangentAndSineRoundTheExactValue) {
    // Float bit patterns across [2^-10, 2^10) (both signs), and the sine over a game clock's
    // range: each result is the double-precision value rounded to float.
    for (uint32_t bits = 0x3A800000u; bits < 0x44800000u; bits += 40009u) {
        for (float x : {fromBits(bits), -fromBits(bits)}) {
            EXPECT_EQ(engine::atanf32(x), static_cast<float>(std::atan(static_cast<double>(x)))) << x;
            if (std::fabs(x) < 1000.0f) {
                EXPECT_EQ(engine::sinf32(x), static_cast<float>(std::sin(static_cast<double>(x)))) << x;
            }
        }
    }
    EXPECT_EQ(engine::sinf32(0.0f), 0.0f);
    EXPECT_TRUE(std::isnan(engine::sinf32(std::numeric_limits<float>::infinity())));
}

}  // namespace
