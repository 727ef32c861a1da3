/*
 * Each routine waits out the delay, sets the starting alpha, then eases it once per frame. Image
 * and text run separately but share stepAlpha for the step, the end test and the optional
 * destruction.
 */
#include "menus/tween_alpha.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/describe.h"

void TweenAlpha::describe(engine::TypeBuilder<TweenAlpha>& t) {
    t.reusable()
        .field("form", &TweenAlpha::form)
        .field("to", &TweenAlpha::to)
        .field("speed", &TweenAlpha::speed)
        .field("deley", &TweenAlpha::deley)
        .field("destroyOnFinish", &TweenAlpha::destroyOnFinish);
}

void TweenAlpha::start() {
    image = getComponent<engine::Image>();
    text = getComponent<engine::Text>();
    if (image) startRoutine(WaitActionImage());
    if (text) startRoutine(WaitActionText());
}

bool TweenAlpha::stepAlpha(engine::Color& color) {
    if (color.a == to) {
        // Both routines can finish here, so the check keeps the second from destroying the object
        // again.
        if (destroyOnFinish && !gameObject().destroyed()) world().destroy(gameObject());
        return true;
    }
    float t = std::clamp(speed * world().time().deltaTime, 0.0f, 1.0f);
    color.a = color.a + (to - color.a) * t;
    // Easing only nears the target, so this snap lets the equality test above pass on the next
    // call: from 0 to 1 with t = 0.5, the fifth step is 0.03125 away and snaps.
    if (std::fabs(color.a - to) < 0.05f) color.a = to;
    return false;
}

engine::Routine TweenAlpha::WaitActionImage() {
    co_await engine::seconds(deley);
    if (!image) co_return;
    image->color.a = form;
    while (image && !stepAlpha(image->color)) co_await engine::nextFrame();
}

engine::Routine TweenAlpha::WaitActionText() {
    co_await engine::seconds(deley);
    if (!text) co_return;
    text->color.a = form;
    while (text && !stepAlpha(text->color)) co_await engine::nextFrame();
}

SD_REGISTER_COMPONENT(TweenAlpha);
