#pragma once
// Slides a UI element's anchored position from `form` to `to` after a pause, easing out; stops
// once within 0.05 of the target.
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class TweenPosition : public engine::Component {
public:
    engine::Vec3 form{0, 0, 0};
    engine::Vec3 to{0, 0, 0};
    float speed = 0;
    float deley = 0;

    void start() override;
    static void describe(engine::TypeBuilder<TweenPosition>& t);

private:
    engine::RectTransform* rect_ = nullptr;
    engine::Routine WaitAction();
};
