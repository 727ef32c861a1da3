#pragma once
// The stun marker's clock: a ring of pips (the children of the marker's first child) over the
// stunned fighter, turning, one pip going out per equal share of the stun, so the ring shows the
// stun's remaining time. The one who spawns the marker starts it with the stun's length.
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class StunCountdown : public engine::Component {
public:
    /// Degrees per second the ring turns about the vertical.
    float spinSpeed = 180;
    /// The stun's length and what is left of it, in seconds of engine time.
    float duration = 0;
    float remaining = 0;

    /// Starts the count: every pip lit, `seconds` to go.
    void Begin(float seconds);
    /// The pips still lit: the remaining share of the stun, rounded up.
    int PipsLit() const;

    void update() override;
    static void describe(engine::TypeBuilder<StunCountdown>& t);

private:
    void showPips();
};
