/*
 * Watches the enemy's hit points each frame and starts the next listed phase once its share is
 * reached. Starting one swaps the moves in the Moveset, rescales the enemy's timing and publishes
 * the banner with a raised counter.
 */
#include "combat/boss_phases.h"

#include "combat/enemy_controller.h"
#include "platform/base/log.h"
#include "platform/scene/describe.h"

void BossPhase::describe(engine::RecordBuilder<BossPhase>& r) {
    r.field("atHpShare", &BossPhase::atHpShare).positive().atMost(1)
        .field("moves", &BossPhase::moves).nonEmpty()
        .field("speed", &BossPhase::speed).positive()
        .field("banner", &BossPhase::banner);
}

void BossPhases::describe(engine::TypeBuilder<BossPhases>& t) {
    t.field("phases", &BossPhases::phases).nonEmpty()
        .state("phase", &BossPhases::phase)
        .state("banner", &BossPhases::banner)
        .state("announced", &BossPhases::announced);
}
SD_REGISTER_COMPONENT(BossPhases);

void BossPhases::start() {
    enemy_ = getComponent<EnemyController>();
    moveset_ = getComponent<Moveset>();
    if (!enemy_ || !moveset_) engine::logError("BossPhases on \"" + gameObject().path() + "\" needs an EnemyController and a Moveset");
}

void BossPhases::update() {
    if (!enemy_ || !moveset_ || !enemy_->stat || enemy_->status == StatusState::Dead) return;
    // `phase` counts phases begun, so it is also the index of the next one; the opening phase is
    // not in the list.
    if (static_cast<size_t>(phase) >= phases.size()) return;
    const BossPhase& next = phases[static_cast<size_t>(phase)];
    const Status& s = *enemy_->stat;
    // With 200 hit points and a share of 0.5, the phase begins at 100. One phase begins per
    // update, so a blow that crosses two thresholds starts them on successive frames.
    if (s.currentHp <= 0 || static_cast<float>(s.currentHp) > next.atHpShare * static_cast<float>(s.hp)) return;
    begin(next);
}

void BossPhases::begin(const BossPhase& next) {
    ++phase;
    moveset_->ChangeMoves(next.moves);  // from its next move on
    // Speeds compound over phases: 1.2 followed by 1.5 leaves the wind-up at 1.8 times its value
    // before both.
    enemy_->speedStartAnimationAttack *= next.speed;
    enemy_->minDeleyAttack /= next.speed;
    enemy_->maxDeleyAttack /= next.speed;
    banner = next.banner;
    ++announced;
    engine::log("Boss Phase " + std::to_string(phase + 1));
}
