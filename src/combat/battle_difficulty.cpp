/*
 * Applies the saved difficulty once, as soon as the GameManager has an enemy, by scaling that
 * enemy's own values in place. Afterwards each update only adjusts the parry window, and only when
 * the level's scale differs from 1. The adjustment compares the playing swing's normalized time
 * with the window events in its animation data, then calls the enemy's relay ahead of those
 * events.
 */
#include "combat/battle_difficulty.h"

#include <algorithm>
#include <cmath>

#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "combat/send_message_with_animation.h"
#include "core/game_settings.h"
#include "platform/systems/animation.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"

void BattleDifficulty::Level::describe(engine::RecordBuilder<Level>& r) {
    r.field("name", &Level::name).required()
        .field("windUpSpeed", &Level::windUpSpeed).positive()
        .field("pauses", &Level::pauses).positive()
        .field("damage", &Level::damage).positive()
        .field("parryWindow", &Level::parryWindow).positive();
}

void BattleDifficulty::describe(engine::TypeBuilder<BattleDifficulty>& t) {
    t.field("levels", &BattleDifficulty::levels).nonEmpty().state("applied", &BattleDifficulty::applied);
}
SD_REGISTER_COMPONENT(BattleDifficulty);

namespace {

// The normalized times of the parry window's opening and closing events in a state, or false.
bool windowOf(const engine::AnimationStateData& state, float& open, float& close) {
    // Times are divided by the state's length to match NormalizedTime(). Both events must exist,
    // with the close after the open, or the state counts as having no window.
    bool hasOpen = false, hasClose = false;
    for (const engine::AnimationEvent& e : state.events) {
        if (e.operation == "CanBrakeAction") open = e.time / state.length, hasOpen = true;
        else if (e.operation == "CancelBrakeAction") close = e.time / state.length, hasClose = true;
    }
    return hasOpen && hasClose && close > open;
}

}  // namespace

void BattleDifficulty::update() {
    // A negative index means not applied yet, so the search repeats each frame until an enemy
    // exists.
    if (applied < 0) {
        EnemyController* enemy = GameManager::instance ? GameManager::instance->enemy.get() : nullptr;
        if (enemy) apply(*enemy);
        return;
    }
    if (EnemyController* enemy = enemy_.get(); enemy && windowScale_ != 1) reshapeWindow(*enemy);
}

void BattleDifficulty::apply(EnemyController& enemy) {
    const int index = GameSettings::Difficulty(world().store());
    if (levels.empty()) return;
    // An index past the end falls back to the last level: 5 with three levels gives 2. A negative
    // one becomes huge in the cast and lands there too.
    const size_t i = std::min(static_cast<size_t>(index), levels.size() - 1);
    const Level& level = levels[i];
    applied = static_cast<int>(i);
    enemy_ = engine::Ref<EnemyController>(&enemy);
    relay_ = enemy.getComponent<SendMessageWithAnimation>();
    windowScale_ = level.parryWindow;
    // These products overwrite the enemy's values, so running them twice would compound the
    // scaling; setting `applied` above prevents that.
    enemy.speedStartAnimationAttack *= level.windUpSpeed;
    enemy.minDeleyAttack *= level.pauses;
    enemy.maxDeleyAttack *= level.pauses;
    if (Status* stat = enemy.getComponent<Status>())
        stat->attack = std::max(1, static_cast<int>(std::lround(static_cast<float>(stat->attack) * level.damage)));
    engine::log("Difficulty : " + level.name);
}

// Opens the window earlier (a longer window) or closes it earlier (a shorter one); the window's
// end before the blow, and the blow, stay where the swing's own events put them.
void BattleDifficulty::reshapeWindow(EnemyController& enemy) {
    const engine::Animator* animator = enemy.animator;
    if (!relay_ || !animator || !animator->data() || enemy.directionAttack == DirectionTouch::Null ||
        enemy.status != StatusState::Normal)
        return;
    // The state is looked up by name every frame because each swing can have its own window.
    const engine::AnimationController& data = *animator->data();
    const int state = data.stateIndex(animator->CurrentStateName());
    if (state < 0) return;
    float open = 0, close = 0;
    if (!windowOf(data.states[static_cast<size_t>(state)], open, close)) return;
    const float t = animator->NormalizedTime();
    const float length = close - open;
    // With a window from 0.4 to 0.6 and a scale of 1.5, the opening moves to 0.6 - 0.2 * 1.5 =
    // 0.3. With a scale of 0.5, the close moves to 0.4 + 0.2 * 0.5 = 0.5. The isBrakeAction tests
    // keep the relay from being called when the flag already has the wanted value.
    if (windowScale_ > 1) {
        const float earlyOpen = std::max(0.0f, close - length * windowScale_);
        if (!enemy.isBrakeAction && t >= earlyOpen && t < open) relay_->CanBrakeAction();
    } else {
        const float earlyClose = open + length * windowScale_;
        if (enemy.isBrakeAction && t >= earlyClose && t < close) relay_->CancelBrakeAction();
    }
}
