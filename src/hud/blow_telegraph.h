#pragma once
// The "when" of every enemy blow: from the start of each swing a ring shows around the target
// circle and shrinks onto it as the swing goes, meeting it on the frame the blow lands (the
// swing's SendDamageToTarget event), whatever the swing's speed. It shows for every attack, also
// with the parry arrow turned off, and hides once the blow has landed or the swing is broken off.
#include <string>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"

class EnemyController;

class BlowTelegraph : public engine::Component {
public:
    std::string enemyName = "@Enemy";
    /// The shrinking ring (its local scale is set) and the circle it closes onto; both hidden
    /// between blows.
    engine::ObjectRef ring;
    engine::ObjectRef target;
    /// The ring's scale at the start of the swing; it is 1 when the blow lands.
    float startScale = 2.2f;

    /// A blow is on its way and the ring shows.
    bool showing = false;
    /// The ring's scale as drawn this frame (1: closed, the blow lands in this frame).
    float scale = 0;

    void start() override;
    void update() override;
    static void describe(engine::TypeBuilder<BlowTelegraph>& t);

private:
    void show(bool on);
    engine::Ref<EnemyController> enemy_;
};
