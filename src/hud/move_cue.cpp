/*
 * Polls the enemy's fighter, moveset and boss phases and switches two marks and a timed banner to
 * match. findEnemy() fills the three references from one object; a missing Moveset or BossPhases
 * just leaves its marks or banner off.
 */
#include "hud/move_cue.h"

#include "combat/boss_phases.h"
#include "combat/enemy_controller.h"
#include "combat/moveset.h"
#include "platform/scene/describe.h"

void MoveCue::describe(engine::TypeBuilder<MoveCue>& t) {
    t.field("enemyName", &MoveCue::enemyName)
        .field("heavyMark", &MoveCue::heavyMark).required()
        .field("feintMark", &MoveCue::feintMark).required()
        .field("banner", &MoveCue::banner).required()
        .field("bannerLabel", &MoveCue::bannerLabel).required()
        .field("bannerSeconds", &MoveCue::bannerSeconds).positive();
}
SD_REGISTER_COMPONENT(MoveCue);

namespace {
void show(engine::ObjectRef& o, bool on) {
    // Skips objects already in the wanted state, so update() can call it each frame without
    // switching anything.
    if (engine::GameObject* g = o.get(); g && g->activeSelf() != on) g->setActive(on);
}
}  // namespace

void MoveCue::start() {
    show(heavyMark, false);
    show(feintMark, false);
    show(banner, false);
}

void MoveCue::findEnemy() {
    engine::GameObject* o = world().find(enemyName);
    if (!o) return;
    enemy_ = o->getComponent<EnemyController>();
    moveset_ = o->getComponent<Moveset>();
    boss_ = o->getComponent<BossPhases>();
}

void MoveCue::update() {
    if (!enemy_) findEnemy();
    const EnemyController* e = enemy_.get();
    const Moveset* m = moveset_.get();
    const bool standing = e && e->status != StatusState::Dead;
    show(heavyMark, standing && m && m->heavy);
    show(feintMark, standing && m && m->cue == MoveCueKind::Feint);

    // A changed number means a new announcement; remembering it starts the banner once rather than
    // in each frame. A further one while the banner is up replaces the text and restarts the time.
    if (const BossPhases* b = boss_.get(); b && b->announced != announcedSeen_) {
        announcedSeen_ = b->announced;
        if (engine::Text* label = bannerLabel.get()) label->text = b->banner;
        bannerLeft_ = bannerSeconds;
    }
    if (bannerLeft_ > 0) bannerLeft_ -= world().time().deltaTime;
    show(banner, bannerLeft_ > 0);
}
