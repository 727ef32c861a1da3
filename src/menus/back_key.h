#pragma once
// Escape (a phone's Back button) on a screen: does what the screen's Back button does, through
// the same operations (so the same fades and saves), or quits the game where Back leaves it. It
// acts on the first press only: the screen is on its way out.
#include <vector>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

class BackKey : public engine::Component {
public:
    std::vector<engine::Button::Binding> onBack;  // the Back button's bindings
    bool quit = false;                            // Back quits the game (the title screen)

    void update() override;
    static void describe(engine::TypeBuilder<BackKey>& t);

private:
    bool used_ = false;
};
