#include "platform/trail.h"

#include "platform/describe.h"

namespace engine {

void TrailRenderer::addSample(Vec3 base, Vec3 tip, float time) {
    // A frame drawn twice (a screenshot's redraw) replaces its sample instead of adding one.
    if (count_ > 0) {
        Sample& last = samples_[static_cast<size_t>((head_ + kMaxSamples - 1) % kMaxSamples)];
        if (last.time >= time) {
            last = {base, tip, time};
            return;
        }
    }
    samples_[static_cast<size_t>(head_)] = {base, tip, time};
    head_ = (head_ + 1) % kMaxSamples;
    if (count_ < kMaxSamples) ++count_;
}

void TrailRenderer::onReuse() {
    // A reused trail starts without samples, or it would draw a band from where it was last.
    head_ = 0;
    count_ = 0;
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
