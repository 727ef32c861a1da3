#pragma once
// A ribbon left behind a moving blade: the renderer samples the blade's edge (from `start` to
// `start + length` along its object's +z, as drawn, poses included) every drawn frame and draws
// the band between the samples, glowing and fading out over `duration` seconds of engine time.
#include <array>

#include "platform/registry.h"
#include "platform/world.h"

namespace engine {

/// Designer fields: "start", "length" (metres along the object's +z; 0 or less: up to the tip of
/// what the parent object holds, e.g. whichever weapon is in the hand), "color" (alpha: the
/// ribbon's opacity where it is newest), "duration" (seconds a sample stays visible).
class TrailRenderer : public Component {
public:
    float start = 0.15f;
    float length = 0.8f;
    Color color{1, 0.95f, 0.8f, 0.8f};
    float duration = 0.18f;

    struct Sample {
        Vec3 base, tip;
        float time = 0;
    };
    static constexpr int kMaxSamples = 32;
    /// Remembers where the edge is drawn now (called by the renderer once per drawn frame).
    void addSample(Vec3 base, Vec3 tip, float time);
    /// The samples, oldest first, that are younger than `duration` at `now`.
    template <class F> void forEachLive(float now, F&& f) const {
        for (int i = 0; i < count_; ++i) {
            const Sample& s = samples_[static_cast<size_t>((head_ + kMaxSamples - count_ + i) % kMaxSamples)];
            if (now - s.time < duration) f(s);
        }
    }
    void onReuse() override;
    static void describe(TypeBuilder<TrailRenderer>& t);

private:
    std::array<Sample, kMaxSamples> samples_{};
    int head_ = 0, count_ = 0;
};

}  // namespace engine
