#pragma once
// The move cue: what the HUD shows of an enemy's moveset besides the parry cue. A mark while a
// heavy blow is coming (it can only be evaded), another while a feint shows its tell, and a banner
// for a few seconds when a boss enters a new phase. Shows nothing for an enemy without a moveset.
#include <string>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"

class BossPhases;
class EnemyController;
class Moveset;

class MoveCue : public engine::Component {
public:
    /// Scene name of the enemy fighter.
    std::string enemyName = "@Enemy";
    /// Shown while a heavy blow is under way.
    engine::ObjectRef heavyMark;
    /// Shown while a feint's tell is on.
    engine::ObjectRef feintMark;
    /// Shown for `bannerSeconds` when a boss's phase begins, its label set to the phase's banner.
    engine::ObjectRef banner;
    engine::Ref<engine::Text> bannerLabel;
    float bannerSeconds = 2.5f;

    void start() override;
    void update() override;
    static void describe(engine::TypeBuilder<MoveCue>& t);

private:
    void findEnemy();

    engine::Ref<EnemyController> enemy_;
    engine::Ref<Moveset> moveset_;
    engine::Ref<BossPhases> boss_;
    int announcedSeen_ = 0;
    float bannerLeft_ = 0;
};
