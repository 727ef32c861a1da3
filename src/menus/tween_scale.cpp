/*
 * After the delay, sets the starting scale and eases it toward the target each frame, then
 * destroys the object if asked to.
 */
#include "menus/tween_scale.h"

#include <algorithm>

#include "platform/scene/describe.h"

namespace {
// The engine's vector equality: squared distance below the single-precision square of 0.00001.
bool nearlyEqual(engine::Vec3 a, engine::Vec3 b) {
    engine::Vec3 d = a - b;
    return glm::dot(d, d) < 9.9999994e-11f;
}
}  // namespace

void TweenScale::describe(engine::TypeBuilder<TweenScale>& t) {
    t.reusable()
        .field("form", &TweenScale::form)
        .field("to", &TweenScale::to)
        .field("speed", &TweenScale::speed)
        .field("deley", &TweenScale::deley)
        .field("destroyOnFinish", &TweenScale::destroyOnFinish);
}

void TweenScale::start() { startRoutine(WaitAction()); }

engine::Routine TweenScale::WaitAction() {
    co_await engine::seconds(deley);
    // A reference, so each assignment below changes the object itself.
    engine::Vec3& scale = gameObject().localScale;
    scale = form;
    // When start and target are already equal the loop is skipped, and any destruction follows the
    // delay at once.
    while (!nearlyEqual(scale, to)) {
        float t = std::clamp(speed * world().time().deltaTime, 0.0f, 1.0f);
        scale = scale + (to - scale) * t;
        // Lands exactly on the target; the next end test then passes.
        if (glm::distance(scale, to) < 0.05f) scale = to;
        // Waits even after the snap, so the final scale stands until the next frame before the
        // object can be destroyed.
        co_await engine::nextFrame();
    }
    if (destroyOnFinish && !gameObject().destroyed()) world().destroy(gameObject());
}

SD_REGISTER_COMPONENT(TweenScale);
