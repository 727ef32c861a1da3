#pragma once
// Grows or shrinks a UI element's local scale from `form` to `to` after a pause, easing out, and
// lands exactly on `to`.
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class TweenScale : public engine::Component {
public:
    engine::Vec3 form{0, 0, 0};
    engine::Vec3 to{0, 0, 0};
    float speed = 0;
    float deley = 0;
    bool destroyOnFinish = false;

    void start() override;
    static void describe(engine::TypeBuilder<TweenScale>& t);

private:
    engine::Routine WaitAction();
};
