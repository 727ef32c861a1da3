#pragma once
// Fades the UI image and/or text on its own object from `form` to `to` after a pause, easing out.
#include "platform/scene/registry.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"

class TweenAlpha : public engine::Component {
public:
    float form = 0;
    float to = 0;
    float speed = 0;
    float deley = 0;
    bool destroyOnFinish = false;

    void start() override;
    static void describe(engine::TypeBuilder<TweenAlpha>& t);

private:
    engine::Ref<engine::Image> image;
    engine::Ref<engine::Text> text;

    engine::Routine WaitActionImage();
    engine::Routine WaitActionText();
    /// End test and one easing step on `color`; true when the tween has finished.
    bool stepAlpha(engine::Color& color);
};
