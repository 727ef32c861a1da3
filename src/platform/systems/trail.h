#pragma once
// A ribbon left behind a moving blade: the renderer samples the blade's edge (from `start` to
// `start + length` along its object's +z, as drawn, poses included) every drawn frame and draws
// the band between the samples, glowing and fading out over `duration` seconds of the trail's
// clock. The clock runs at the speed of the nearest Animator above the trail (engine time without
// one), so a slowed swing (bullet time slows the animators) leaves a trail over as much of the
// swing as a swing at full speed. Samples closer together on that clock than the ring can hold
// over `duration` replace the newest, so the ring always spans the whole duration.
#include <array>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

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
        double time = 0;  // on the trail's clock
    };
    static constexpr int kMaxSamples = 32;
    /// The trail's clock: seconds of its animation since it was made.
    double now() const { return clock_; }
    /// Advances the clock by the frame's delta times the animation's speed.
    void update() override;
    void onReuse() override;
    /// Remembers where the edge is drawn now (called by the renderer once per drawn frame).
    void addSample(Vec3 base, Vec3 tip);
    /// The samples, oldest first, that are younger than `duration` now.
    template <class F> void forEachLive(F&& f) const {
        for (int i = 0; i < count_; ++i) {
            const Sample& s = samples_[static_cast<size_t>((head_ + kMaxSamples - count_ + i) % kMaxSamples)];
            if (clock_ - s.time < duration) f(s);
        }
    }
    /// How much of `duration` a sample has lived, 0 (new) to 1 (gone).
    float age(const Sample& s) const { return duration > 0 ? static_cast<float>((clock_ - s.time) / duration) : 1.0f; }
    static void describe(TypeBuilder<TrailRenderer>& t);

private:
    std::array<Sample, kMaxSamples> samples_{};
    int head_ = 0, count_ = 0;
    double clock_ = 0;
};

}  // namespace engine
