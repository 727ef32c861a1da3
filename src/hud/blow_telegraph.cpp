/*
 * Turns the enemy's current slash into a closing ring, scaled from startScale at the start of the
 * swing to 1 at the damage event. update() finds the enemy by name, looks up its animation state,
 * predicts playback after this frame's step and sizes the ring from that. show() switches showing,
 * ring and target together, and update() calls it just on a change.
 */
#include "hud/blow_telegraph.h"

#include <algorithm>

#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "platform/systems/animation.h"
#include "platform/scene/describe.h"

void BlowTelegraph::describe(engine::TypeBuilder<BlowTelegraph>& t) {
    t.field("enemyName", &BlowTelegraph::enemyName)
        .field("ring", &BlowTelegraph::ring).required()
        .field("target", &BlowTelegraph::target)
        .field("startScale", &BlowTelegraph::startScale).atLeast(1)
        .state("showing", &BlowTelegraph::showing)
        .state("scale", &BlowTelegraph::scale);
}
SD_REGISTER_COMPONENT(BlowTelegraph);

void BlowTelegraph::start() { show(false); }

void BlowTelegraph::show(bool on) {
    showing = on;
    if (engine::GameObject* r = ring.get()) r->setActive(on);
    if (engine::GameObject* t = target.get()) t->setActive(on);
}

void BlowTelegraph::update() {
    if (!enemy_) {
        engine::GameObject* o = world().find(enemyName);
        enemy_ = o ? o->getComponent<EnemyController>() : nullptr;
    }
    const EnemyController* e = enemy_.get();
    const engine::Animator* a = e ? e->animator : nullptr;
    const engine::AnimationController* data = a ? a->data() : nullptr;
    int index = -1;
    if (data && e->status != StatusState::Dead && e->directionAttack != DirectionTouch::Null &&
        a->CurrentStateName().starts_with("Slash_"))
        index = data->stateIndex(a->CurrentStateName());
    float hitAt = -1;
    // With several damage events in one state, the last in the list counts. With none, hitAt stays
    // -1 and the ring hides; an event at 0 hides it too, which keeps the division by hitAt below
    // valid.
    if (index >= 0)
        for (const engine::AnimationEvent& ev : data->states[static_cast<size_t>(index)].events)
            if (ev.operation == "SendDamageToTarget") hitAt = ev.time;
    if (hitAt <= 0) {
        if (showing) show(false);
        return;
    }
    // Where the swing will be after this frame's animation step: the enemy sets its playback
    // speed from these two in this frame's update, and the step advances by it.
    const engine::AnimationStateData& state = data->states[static_cast<size_t>(index)];
    const float rate = e->speedAnimation * (GameManager::instance ? GameManager::instance->scaleTimeInGame : 1.0f) * state.speed;
    const float before = a->stateTime();
    if (before >= hitAt) {  // landed in an earlier frame
        if (showing) show(false);
        return;
    }
    const float after = before + world().time().deltaTime * std::max(rate, 0.0f);
    // The share of the swing still to go. With startScale 2.2, hitAt 0.5 and after 0.25 it is 0.5,
    // so scale is 1 + 1.2 * 0.5 = 1.6.
    const float left = std::clamp((hitAt - after) / hitAt, 0.0f, 1.0f);
    scale = 1 + (startScale - 1) * left;
    if (engine::GameObject* r = ring.get()) r->localScale = engine::Vec3(scale, scale, 1);
    if (!showing) show(true);
}
