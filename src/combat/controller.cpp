/*
 * Runs the player's fighter: swipes become slashes, buttons become evades and blocks, and incoming
 * blows are resolved against the animation state playing at that moment. Input is read only while
 * statusState is Normal and isBrakeAction is off; hits and perfect defences close that gate, and
 * routines reopen it after a delay. Hit points and shield points live in the Equipment's status,
 * which is fetched anew for each use. Successive dodges and blocks build up to a perfect defence,
 * which holds the enemy open for a fixed time.
 */
#include "combat/controller.h"

#include <algorithm>

#include "combat/battle_calls.h"
#include "combat/enemy_controller.h"
#include "combat/input_manager.h"
#include "combat/moveset.h"
#include "combat/slash_keys.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/systems/ui.h"
#include "progress/equipment.h"

// The damage effects are requested with a Text because showDamageNumber writes the amount into
// that component; the other effects are spawned as they are.
void Controller::describe(engine::TypeBuilder<Controller>& t) {
    t.field("findEnemyName", &Controller::findEnemyName)
        .field("amountPerfectDodge", &Controller::amountPerfectDodge)
        .field("amountPerfectBlock", &Controller::amountPerfectBlock)
        .field("amountPerfectParry", &Controller::amountPerfectParry)
        .field("enemyControl", &Controller::enemyControl)
        .field("equipment", &Controller::equipment)
        .state("speedAnimation", &Controller::speedAnimation)
        .state("isBrakeAction", &Controller::isBrakeAction)
        .state("directionAttack", &Controller::directionAttack)
        .state("isActiveGetDirection", &Controller::isActiveGetDirection)
        .state("isDownTouch", &Controller::isDownTouch)
        .state("countDodge", &Controller::countDodge)
        .state("countBlock", &Controller::countBlock)
        .state("countParry", &Controller::countParry)
        .state("statusState", &Controller::statusState)
        .op("CancelBrakeAction", &Controller::CancelBrakeAction)
        .requests<engine::Text>(engine::NameKind::Effect, "TextDamagePlayer")
        .requests<engine::Text>(engine::NameKind::Effect, "TextDamageBlock")
        .requests(engine::NameKind::Effect, "TextPerfectDodge")
        .requests(engine::NameKind::Effect, "TextPerfectBlock")
        .requests(engine::NameKind::Sound, "Sword Hit Body")
        .requests(engine::NameKind::Sound, "Sword Hit Block")
        .requests(engine::NameKind::Sound, battle::feedback::kDodgeSound);
}
SD_REGISTER_COMPONENT(Controller);

namespace {

bool fromRightSide(DirectionTouch d) {
    return d == DirectionTouch::Right || d == DirectionTouch::Up_Right || d == DirectionTouch::Down_Right;
}
bool fromLeftSide(DirectionTouch d) {
    return d == DirectionTouch::Left || d == DirectionTouch::Up_Left || d == DirectionTouch::Down_Left;
}

}  // namespace

// Null until the Equipment is present and holds a status, so callers must test the result.
Status* Controller::stats() const {
    Equipment* e = equipment.get();
    if (!e || !e->status) return nullptr;
    return &*e->status;
}

void Controller::start() {
    if (!animator) animator = getComponent<engine::Animator>();
    if (!equipment) equipment = getComponent<Equipment>();
    if (!animator) engine::logError("Controller on \"" + gameObject().path() + "\" has no Animator");
    if (equipment) equipment->LoadEquipment();
    else engine::logError("Controller on \"" + gameObject().path() + "\" has no Equipment");
    // The callback captures `this` and is passed to the swipe detector on each judged drag;
    // OnDirectionFinish then starts the slash.
    onDirection_ = [this](DirectionTouch d) { OnDirectionFinish(d); };
    startRoutine(FindEnemy());
    statusState = StatusState::Normal;
    speedAnimation = 1.0f;
    isActiveGetDirection = true;
    // Keys and the gamepad stick swipe while a fighter reads swipes.
    world().input().setSwipeBindings(slash_keys::kKeys, slash_keys::kDrags);
}

// The bindings belong to the world's input, not to this component, so they would outlive the
// fighter if they were not cleared.
void Controller::onDestroy() { world().input().setSwipeBindings({}, {}); }

// Speed and death are handled before the input gate, so a fighter who is hit or in a brake still
// follows the game's time scale and can still die.
void Controller::update() {
    if (!animator) return;
    UpdateSpeedAnimation();
    CheckDeadStat();
    if (statusState != StatusState::Normal || isBrakeAction) return;
    TouchAction();
    ButtonAction();
}

// Retries once per frame, because the enemy may appear after the player. It ends at once when
// enemyControl is already set, and keeps looking if the named object has no EnemyController.
engine::Routine Controller::FindEnemy() {
    for (;;) {
        if (enemyControl) co_return;
        if (engine::GameObject* o = world().find(findEnemyName)) enemyControl = o->getComponent<EnemyController>();
        co_await engine::nextFrame();
    }
}

void Controller::UpdateSpeedAnimation() { animator->speed = speedAnimation * battle::timeScale(); }

void Controller::CheckDeadStat() {
    Status* s = stats();
    if (!s || s->currentHp > 0 || statusState == StatusState::Dead) return;
    // Must come before anything else here: a recovery left running would set statusState back to
    // Normal after death. The Dead test above makes this block run once.
    stopAllRoutines();  // a pending recovery or brake end goes with them
    statusState = StatusState::Dead;
    animator->SetBool("IsDead", true);
    AnimationDirection::Instance().PlayDeadAnimation(*animator);
    s->currentHp = 0;
}

void Controller::TouchAction() {
    const engine::Input& input = world().input();
    if (input.pointerPressed()) {
        // Where the press went down, even when the pointer already moved within the same frame.
        const engine::Vec2 p = input.pressPosition();
        oldPositionTouch = engine::Vec3(p.x, p.y, 0);
        isDownTouch = true;
    } else if (!isDownTouch) {
        // Without a recorded press there is no start point to measure a drag from.
        return;
    }
    // A press is recorded even while slashes are disabled, so a finger still held when they are
    // enabled again is measured from where it went down.
    if (!isActiveGetDirection) return;
    // Held: the drag so far. Released this frame without a slash yet (a flick, also one pressed,
    // moved and released inside one frame): the drag is judged once more, press to release point.
    if (!input.pointerHeld() && !input.pointerReleased()) return;
    const engine::Vec2 p = input.pointerPosition();
    directionAttack = TouchHandle::GetTouchDirection(oldPositionTouch, engine::Vec3(p.x, p.y, 0), 10.0f, onDirection_);
}

// The flags are cleared first on every pass, so each is raised only while its button is held and
// the fighter is in Idle. If several buttons are held, evade left wins over evade right, and both
// win over block.
void Controller::ButtonAction() {
    animator->SetBool("EvedeLeft", false);
    animator->SetBool("EvedeRight", false);
    animator->SetBool("Block", false);
    if (!animator->IsName("Idle")) return;
    const InputManager* buttons = InputManager::instance;
    if (!buttons) return;
    if (buttons->btnEvadeLeft) animator->SetBool("EvedeLeft", true);
    else if (buttons->btnEvadeRight) animator->SetBool("EvedeRight", true);
    else if (buttons->btnBlock) animator->SetBool("Block", true);
}

void Controller::OnDirectionFinish(DirectionTouch directionTouch) {
    AnimationDirection::Instance().PlayAttackAnimation(*animator, directionTouch);
    // Ends this drag, so one swipe gives one slash. WaitDeleyToNormal is where this class turns
    // direction reading back on after a hit or a bounced slash.
    isActiveGetDirection = false;
    isDownTouch = false;
}

// Evades are judged before the stats are read, so a dodge costs neither hit points nor shield
// points. What is left is either a blow to the body or one taken on the shield.
void Controller::GetDamage(DirectionTouch direction, int damage) {
    if (!animator) return;
    // An evade escapes every blow but the three from the side it moves toward.
    if (animator->IsName("EvedeLeft")) {
        if (fromRightSide(direction)) {
            DoDamage(direction, damage);
        } else {
            engine::log("Dodge Effect");
            DoDodge();
        }
        return;
    }
    if (animator->IsName("EvedeRight")) {
        if (fromLeftSide(direction)) {
            DoDamage(direction, damage);
        } else {
            engine::log("Dodge Effect");
            DoDodge();
        }
        return;
    }
    Status* s = stats();
    if (!s) return;
    // A heavy blow goes through the raised shield.
    if (!animator->IsName("BlockLoop") || s->block < 1 || Moveset::HeavyBlowOf(enemyControl.get())) {
        DoDamage(direction, damage);
        return;
    }
    // The raised shield soaks what the defence does not, while its points last.
    battle::shakeCamera(direction);
    AnimationDirection::Instance().PlayBlockAnimation(*animator);
    engine::log("Block Effect");
    // With damage 30 and defence 10, the shield loses 20: 50 points drop to 30, and exactly 20
    // drop to 0 and still count as a block. A blow no stronger than the defence costs nothing but
    // also counts.
    const int absorbed = std::max(damage - s->defense, 0);
    s->block -= absorbed;
    if (s->block >= 0) {
        DoBlock(absorbed);
    } else {
        // The shield breaks: the whole blow goes through, the points left in it absorb nothing.
        s->block = 0;
        // The full damage is passed on because DoDamage subtracts the defence itself; with 30
        // against 10, the body loses 20.
        DoDamage(direction, damage);
    }
}

void Controller::DoDamage(DirectionTouch direction, int damage) {
    Status* s = stats();
    // A fighter already at zero takes no further hits, even before CheckDeadStat has marked him
    // dead.
    if (!s || s->currentHp <= 0) return;
    battle::playSound("Sword Hit Body", 1.0f);
    battle::vibrate(world(), engine::Haptic::Hit);
    // A blow that lands breaks all three streaks, so the counts towards a perfect defence start
    // again from zero.
    countDodge = 0;
    countBlock = 0;
    countParry = 0;
    statusState = StatusState::TakeDamage;
    battle::shakeCamera(direction);
    AnimationDirection::Instance().PlayDamageAnimation(*animator, direction);
    startRoutine(WaitDeleyToNormal());
    // Every landed blow costs at least 1: damage 5 against defence 8 still takes 1. Hit points may
    // drop below zero here; CheckDeadStat sets them back to 0.
    const int loss = std::max(damage - s->defense, 1);
    s->currentHp -= loss;
    battle::showDamageNumber("TextDamagePlayer", loss);
}

void Controller::DoDodge() {
    battle::playSound(battle::feedback::kDodgeSound, 1.0f);
    ++countDodge;
    // With amountPerfectDodge at 3, the third dodge since the last reset is the perfect one.
    // Blocks in between do not disturb this count.
    if (countDodge < amountPerfectDodge) return;
    countDodge = 0;
    PerfectDefence("TextPerfectDodge");
}

void Controller::DoBlock(int damage) {
    battle::playSound("Sword Hit Block", 1.0f);
    ++countBlock;
    battle::showDamageNumber("TextDamageBlock", damage);
    if (countBlock < amountPerfectBlock) return;
    EnemyController* enemy = enemyControl.get();
    // Uses the enemy's current attack direction, so it has to run before PerfectDefence stops the
    // enemy's routines.
    if (enemy && enemy->animator) AnimationDirection::Instance().PlayReflectAnimation(*enemy->animator, enemy->directionAttack);
    countBlock = 0;
    PerfectDefence("TextPerfectBlock");
}

// One duration drives the bullet time, the player's own brake and the enemy's wait, so all three
// are given the same length. While isBrakeAction is set, update() reads no swipes or buttons.
void Controller::PerfectDefence(std::string_view textName) {
    isBrakeAction = true;
    battle::vibrate(world(), engine::Haptic::PerfectDefence);
    battle::bulletTime(kPerfectDefenceSeconds);
    startRoutine(WaitCancelBrakeAction(kPerfectDefenceSeconds));
    if (EnemyController* enemy = enemyControl.get()) {
        // The old routines must be stopped before the new wait starts, or the wait would be
        // stopped along with them.
        enemy->stopAllRoutines();
        enemy->startRoutine(enemy->WaitBrakeToStuntState(kPerfectDefenceSeconds));
        enemy->isBrakeAction = false;
    }
    battle::spawnAtOrigin(textName);
}

// The player's answer to a bounced slash: he recoils and loses control for a while, but loses no
// hit points and keeps his dodge and block counts.
void Controller::GetBlock(DirectionTouch direction) {
    if (!animator) return;
    statusState = StatusState::TakeDamage;
    battle::shakeCamera(direction);
    AnimationDirection::Instance().PlayReflectAnimation(*animator, direction);
    startRoutine(WaitDeleyToNormal());
}

engine::Routine Controller::WaitDeleyToNormal() {
    // The play request of the hit has not taken effect yet: this is the state the blow met.
    const float length = animator->CurrentLength();
    // Control returns half a second before the measured length is up: a state of 1.2 s gives a
    // wait of 0.7 s.
    co_await engine::seconds(length - 0.5f);
    statusState = StatusState::Normal;
    isActiveGetDirection = true;
}

// Also registered as an operation under this name; it does not clear the flag at once but starts
// the routine that clears it after `duration`.
void Controller::CancelBrakeAction(float duration) { startRoutine(WaitCancelBrakeAction(duration)); }

engine::Routine Controller::WaitCancelBrakeAction(float duration) {
    co_await engine::seconds(duration);
    isBrakeAction = false;
}
