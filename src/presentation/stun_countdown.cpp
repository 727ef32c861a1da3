/*
 * Begin() sets the clock; update() runs it down, turns the ring and switches each pip on or off
 * from the remaining share alone. A duration of 0 or less means no stun is running, and update()
 * then touches nothing.
 */
#include "presentation/stun_countdown.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/describe.h"
#include "platform/base/math.h"

void StunCountdown::describe(engine::TypeBuilder<StunCountdown>& t) {
    t.reusable().field("spinSpeed", &StunCountdown::spinSpeed).state("duration", &StunCountdown::duration).state("remaining", &StunCountdown::remaining);
}
SD_REGISTER_COMPONENT(StunCountdown);

void StunCountdown::Begin(float seconds) {
    duration = seconds;
    remaining = seconds;
    showPips();
}

int StunCountdown::PipsLit() const {
    const auto& kids = gameObject().children();
    if (kids.empty() || duration <= 0) return 0;
    const int pips = static_cast<int>(kids.front()->children().size());
    const float share = std::fmax(remaining, 0.0f) / duration;
    // With 8 pips, 4 seconds and 2.1 left, 0.525 * 8 = 4.2 rounds up to 5. The small subtraction
    // keeps a rounding error such as 4.00001 from lighting a fifth pip.
    return std::min(pips, static_cast<int>(std::ceil(share * static_cast<float>(pips) - 1e-4f)));
}

void StunCountdown::update() {
    if (duration <= 0) return;
    const float dt = world().time().deltaTime;
    remaining = std::fmax(remaining - dt, 0.0f);
    if (!gameObject().children().empty()) {
        engine::GameObject& ring = *gameObject().children().front();
        ring.localRotation = engine::eulerDegrees(engine::Vec3(0, spinSpeed * dt, 0)) * ring.localRotation;
    }
    showPips();
}

void StunCountdown::showPips() {
    const auto& kids = gameObject().children();
    if (kids.empty()) return;
    const int lit = PipsLit();
    const auto& pips = kids.front()->children();
    for (size_t i = 0; i < pips.size(); ++i) pips[i]->setActive(static_cast<int>(i) < lit);
}
