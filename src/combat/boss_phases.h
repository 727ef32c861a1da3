#pragma once
// A boss: an enemy with a Moveset whose later phases take over as its hit points fall. When the
// hit points reach a phase's share of the maximum, that phase's moves replace the moveset's, its
// speed multiplies the wind-up's starting speed and divides the pauses, and its banner is shown
// (the HUD's move cue reads `banner` and `announced`).
#include <cstdint>
#include <string>
#include <vector>

#include "combat/moveset.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class EnemyController;

struct BossPhase {
    /// Begins when the hit points are at most this share of the maximum.
    float atHpShare = 0.5f;
    std::vector<Move> moves;
    /// Multiplies the enemy's starting wind-up speed and divides its pauses.
    float speed = 1.0f;
    /// Shown on screen as the phase begins.
    std::string banner;
    static void describe(engine::RecordBuilder<BossPhase>& r);
};

class BossPhases : public engine::Component {
public:
    /// The phases after the first (the first is the Moveset's own moves), in order.
    std::vector<BossPhase> phases;

    /// Phases begun after the first (0: still the first).
    int32_t phase = 0;
    /// The banner of the latest phase change; `announced` counts the changes, so the HUD sees each.
    std::string banner;
    int32_t announced = 0;

    void start() override;
    void update() override;
    static void describe(engine::TypeBuilder<BossPhases>& t);

private:
    void begin(const BossPhase& next);

    EnemyController* enemy_ = nullptr;
    Moveset* moveset_ = nullptr;
};
