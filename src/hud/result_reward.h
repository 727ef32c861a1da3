#pragma once
// The win banner's reward line: once the battle is won, the label shows the money the win paid
// (the stage's reward, as the battle manager adds it) and its panel shows; after a loss it stays
// hidden.
#include <string>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"

class ResultReward : public engine::Component {
public:
    /// Shown on a win (the strip under the banner); hidden until then.
    engine::ObjectRef panel;
    /// Set to the reward on a win.
    engine::Ref<engine::Text> label;
    /// Written before the amount.
    std::string prefix = "Reward $";

    /// The amount shown, once a win was seen (-1 before).
    int shown = -1;

    void start() override;
    void update() override;
    static void describe(engine::TypeBuilder<ResultReward>& t);
};
