#include "platform/systems/trail.h"

#include <algorithm>

#include "platform/systems/animation.h"
#include "platform/scene/describe.h"

namespace engine {

void TrailRenderer::update() {
    // The nearest animator above the trail sets the pace (a trail rides on a fighter's hand).
    float speed = 1;
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        if (const auto* animator = o->getComponent<Animator>()) {
            speed = std::max(animator->speed, 0.0f);
            break;
        }
    clock_ += static_cast<double>(world().time().deltaTime) * speed;
}

void TrailRenderer::addSample(Vec3 base, Vec3 tip) {
    const Sample now{base, tip, clock_};
    if (count_ > 0) {
        Sample& last = samples_[static_cast<size_t>((head_ + kMaxSamples - 1) % kMaxSamples)];
        // A frame drawn twice (a screenshot's redraw, a paused world) replaces its sample.
        if (last.time >= clock_) {
            last = now;
            return;
        }
        // Samples nearer together than the ring can hold over the duration (a slowed swing drawn
        // at the full frame rate) move the newest along until it is far enough from the one
        // before, instead of pushing out the oldest.
        if (count_ > 1) {
            const Sample& before = samples_[static_cast<size_t>((head_ + kMaxSamples - 2) % kMaxSamples)];
            if (last.time - before.time < duration / (kMaxSamples - 2)) {
                last = now;
                return;
            }
        }
    }
    samples_[static_cast<size_t>(head_)] = now;
    head_ = (head_ + 1) % kMaxSamples;
    if (count_ < kMaxSamples) ++count_;
}

void TrailRenderer::onReuse() {
    // A reused trail starts without samples, or it would draw a band from where it was last.
    head_ = 0;
    count_ = 0;
    clock_ = 0;
}

void TrailRenderer::describe(TypeBuilder<TrailRenderer>& t) {
    t.reusable()
        .field("start", &TrailRenderer::start)
        .field("length", &TrailRenderer::length)
        .field("color", &TrailRenderer::color)
        .field("duration", &TrailRenderer::duration);
}

SD_REGISTER_COMPONENT(TrailRenderer);

}  // namespace engine
