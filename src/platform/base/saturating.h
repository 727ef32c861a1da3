#pragma once
// 32-bit integer sums that hold at the limits instead of wrapping: money, rewards and stat totals
// come from designer data and saved values, and a wrapped sum would turn a fortune negative.
#include <cstdint>
#include <limits>

namespace engine {

/// a + b, held at INT32_MAX or INT32_MIN when the true sum lies beyond; `held` (if given) is set
/// to whether it was.
constexpr int32_t saturatingAdd(int32_t a, int32_t b, bool* held = nullptr) {
    const int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    const bool out = sum < lo || sum > hi;
    if (held) *held = out;
    return static_cast<int32_t>(sum < lo ? lo : sum > hi ? hi : sum);
}

}  // namespace engine
