/*
 * Waits out the delay, jumps to the start position, then covers a fraction of the remaining
 * distance each frame.
 */
#include "menus/tween_position.h"

#include <algorithm>

#include "platform/scene/describe.h"

void TweenPosition::describe(engine::TypeBuilder<TweenPosition>& t) {
    t.reusable()
        .field("form", &TweenPosition::form)
        .field("to", &TweenPosition::to)
        .field("speed", &TweenPosition::speed)
        .field("deley", &TweenPosition::deley);
}

void TweenPosition::start() {
    // Must be set before the routine starts, as WaitAction dereferences it.
    rect_ = &gameObject().rect();
    startRoutine(WaitAction());
}

engine::Routine TweenPosition::WaitAction() {
    co_await engine::seconds(deley);
    rect_->anchoredPosition = form;
    // Stops wherever it first comes within 0.05 of the target, not exactly on it.
    while (glm::distance(rect_->anchoredPosition, to) > 0.05f) {
        // The clamp keeps a long frame from overshooting: speed 5 over 0.3 s gives 1.5, cut to 1.
        float t = std::clamp(speed * world().time().deltaTime, 0.0f, 1.0f);
        rect_->anchoredPosition = rect_->anchoredPosition + (to - rect_->anchoredPosition) * t;
        co_await engine::nextFrame();
    }
}

SD_REGISTER_COMPONENT(TweenPosition);
