/*
 * Drives the enemy through a chain of routines: the player is looked up, then a pause, a wait for
 * the idle state and a slash repeat as the attack loop. The player's blows enter through
 * GetDamage, where `status` decides between guard, damage and heavier damage. The guard, brake and
 * stun timers move `status` on as they run out, and the end of a stun restarts the attack loop.
 * Meanwhile each frame sets the playback speed and checks for death, which stops every routine.
 */
#include "combat/enemy_controller.h"

#include <algorithm>

#include "combat/battle_calls.h"
#include "combat/controller.h"
#include "combat/game_manager.h"
#include "combat/moveset.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/systems/ui.h"
#include "platform/base/number_text.h"
#include "platform/systems/particles.h"
#include "presentation/effect_manager.h"
#include "presentation/stun_countdown.h"
#include "progress/equipment.h"

// The names requested at the end are those the methods below play or spawn, so a name changed
// there has to change here too.
void EnemyController::describe(engine::TypeBuilder<EnemyController>& t) {
    t.field("findPlayerName", &EnemyController::findPlayerName)
        .field("speedStartAnimationAttack", &EnemyController::speedStartAnimationAttack)
        .field("minDeleyAttack", &EnemyController::minDeleyAttack)
        .field("maxDeleyAttack", &EnemyController::maxDeleyAttack)
        .field("stuntDuration", &EnemyController::stuntDuration)
        .field("pointDamageEffect", &EnemyController::pointDamageEffect)
        .field("speedAnimation", &EnemyController::speedAnimation)
        .state("status", &EnemyController::status)
        .state("isBrakeAction", &EnemyController::isBrakeAction)
        .state("playerControl", &EnemyController::playerControl)
        .state("directionAttack", &EnemyController::directionAttack)
        .state("deleyBlockToNormal", &EnemyController::deleyBlockToNormal)
        .requests<engine::Text>(engine::NameKind::Effect, "TextDamageEnemy")
        .requests(engine::NameKind::Effect, "SwipeEffect")
        .requests(engine::NameKind::Sound, "Sword Hit Body")
        .requests(engine::NameKind::Sound, "Sword Hit Block")
        .requests(engine::NameKind::Effect, battle::feedback::kGuardSpark)
        .requests(engine::NameKind::Effect, battle::feedback::kBlockedText)
        .requests(engine::NameKind::Effect, battle::feedback::kStunMarker)
        .requests(engine::NameKind::Sound, battle::feedback::kGuardSound)
        .requests(engine::NameKind::Sound, battle::feedback::kStunSound);
}
SD_REGISTER_COMPONENT(EnemyController);

void EnemyController::start() {
    animator = getComponent<engine::Animator>();
    stat = getComponent<Status>();
    moveset = getComponent<Moveset>();
    // The Moveset is optional and so not tested: without one the attack loop picks its own
    // directions.
    if (!animator || !stat) {
        engine::logError("EnemyController on \"" + gameObject().path() + "\" needs an Animator and a Status");
        return;
    }
    startRoutine(FindPlayer());
}

void EnemyController::update() {
    // start only logs a missing component, so the null pointers have to be caught again here
    // before they are used.
    if (!animator || !stat) return;
    UpdateSpeedAnimation();
    CheckDeadStat();
}

// The two factors stay separate so that bullet time can come and go without losing the attack
// ramp: at a factor of 0.5 and a time scale of 0.1 the animation plays at 0.05.
void EnemyController::UpdateSpeedAnimation() { animator->speed = speedAnimation * battle::timeScale(); }

void EnemyController::CheckDeadStat() {
    // The Dead test lets the rest run once only, although the hit points stay at 0 on every later
    // frame.
    if (stat->currentHp > 0 || status == StatusState::Dead) return;
    // Comes before the state change because a timer left running would later write Normal or Stunt
    // over Dead.
    stopAllRoutines();  // the attack loop, the ramps and the guard, brake and stun timers
    status = StatusState::Dead;
    animator->SetBool("IsDead", true);
    AnimationDirection::Instance().PlayDeadAnimation(*animator);
    // The last blow can push the value below zero: 3 hit points less 10 leaves -7, which becomes 0
    // here.
    stat->currentHp = 0;
}

engine::Routine EnemyController::FindPlayer() {
    for (;;) {
        if (playerControl) {
            startRoutine(RandomDirectionAttack());
            co_return;
        }
        // An object of that name without a Controller leaves the reference empty, so the search
        // goes on. A hit starts the attack loop on the next frame, when the test above sees it.
        if (engine::GameObject* o = world().find(findPlayerName)) playerControl = o->getComponent<Controller>();
        co_await engine::nextFrame();
    }
}

engine::Routine EnemyController::RandomDirectionAttack() {
    // The end of a stun also comes through here, so an enemy with a Moveset gets a new Fight each
    // time.
    if (moveset) {
        startRoutine(moveset->Fight(*this));
        co_return;
    }
    const float delay = world().random().range(minDeleyAttack, maxDeleyAttack);
    char digits[48];
    char* end = engine::formatFixed(digits, digits + sizeof digits, delay);
    engine::log({"Deley Attack : ", std::string_view(digits, static_cast<size_t>(end - digits))});
    co_await engine::seconds(delay);

    while (!animator->IsName("Idle") || animator->GetBool("IsBlock")) co_await engine::nextFrame();

    // The upper bound is exclusive, as Moveset relies on when it indexes with range(0, size), so
    // this gives 1 to 8.
    const auto direction = static_cast<DirectionTouch>(world().random().range(1, 9));
    directionAttack = direction;
    Controller* player = playerControl.get();
    const bool playerStanding =
        player && player->equipment && player->equipment->status && player->equipment->status->currentHp >= 1;
    // With the player down or its stats not loaded yet, the cycle still goes round but starts no
    // slash.
    if (playerStanding) Attack(direction);
    // The next pause counts from this attack's start; a stun restarts the loop when it ends.
    if (status != StatusState::Stunt) startRoutine(RandomDirectionAttack());
}

void EnemyController::Attack(DirectionTouch direction) {
    speedAnimation = speedStartAnimationAttack * battle::timeScale();
    AnimationDirection::Instance().PlayAttackAnimation(*animator, direction);
    startRoutine(IncreaseAnimateSpeed());
}

// Adds 0.1 per second at a time scale of 1, so an attack started at 0.5 is back at full speed
// after about 5 s. The loop tests the shared factor afresh each frame, so any code that sets it to
// 1 also ends the ramp.
engine::Routine EnemyController::IncreaseAnimateSpeed() {
    const float power = 0.1f;
    while (speedAnimation < 1.0f) {
        speedAnimation += power * (world().time().deltaTime * battle::timeScale());
        co_await engine::nextFrame();
    }
}

// During the brake, blows leave a spark but cost no hit points, as GetDamage has no case for
// Brake. The attack loop must already be stopped when this starts, since the stun that follows
// ends by starting a new one.
engine::Routine EnemyController::WaitBrakeToStuntState(float duration) {
    status = StatusState::Brake;
    co_await engine::seconds(duration);
    status = StatusState::Stunt;
    ShowStun();
    startRoutine(WaitStuntToNomalState(stuntDuration));
}

void EnemyController::ShowStun() {
    battle::playSound(battle::feedback::kStunSound, 1.0f);
    // The sound has already played by now, so a stun without an effect manager is still heard. A
    // length of 0 or less gets no marker.
    if (!EffectManager::instance || stuntDuration <= 0) return;
    // Over the enemy for the stun's length; the marker counts it down.
    engine::GameObject* marker = EffectManager::instance->PlayingEffect(battle::feedback::kStunMarker, gameObject().position(),
                                                                        gameObject().rotation(), &gameObject());
    if (!marker) return;
    if (auto* countdown = marker->getComponent<StunCountdown>()) countdown->Begin(stuntDuration);
    // The same length drives the state timer, so the marker goes as the stun ends.
    world().destroy(*marker, stuntDuration);
}

engine::Routine EnemyController::WaitStuntToNomalState(float duration) {
    status = StatusState::Stunt;
    co_await engine::seconds(duration);
    status = StatusState::Normal;
    startRoutine(RandomDirectionAttack());
}

// Counts in a field instead of a single wait so that BlockReaction can set it back to 0. With a
// duration of 4 s, hits blocked at 0 s and 3 s drop the guard at about 7 s.
engine::Routine EnemyController::WaitBlockToNormalState(float duration) {
    deleyBlockToNormal = 0;
    while (deleyBlockToNormal < duration) {
        deleyBlockToNormal += world().time().deltaTime;
        co_await engine::nextFrame();
    }
    status = StatusState::Normal;
    if (GameManager::instance) GameManager::instance->isBulletTime = false;
    speedAnimation = 1.0f;
    // The attack loop waits for this parameter to clear, so no slash starts while the guard is up.
    animator->SetBool("IsBlock", false);
}

void EnemyController::SpawnEffectDamage(DirectionTouch direction) {
    engine::log("Spawn Effect!!");
    if (!EffectManager::instance) return;
    engine::GameObject* point = pointDamageEffect ? pointDamageEffect.get() : &gameObject();
    engine::GameObject* copy =
        EffectManager::instance->PlayingEffect("SwipeEffect", point->position(), point->rotation(), &gameObject());
    if (!copy) return;
    float startRotation = 0;
    bool turn = true;
    // Opposite directions share an angle, so four cases cover the eight directions.
    switch (direction) {
    case DirectionTouch::Up:
    case DirectionTouch::Down: startRotation = 180; break;
    case DirectionTouch::Left:
    case DirectionTouch::Right: startRotation = 0; break;
    case DirectionTouch::Up_Left:
    case DirectionTouch::Down_Right: startRotation = 45; break;
    case DirectionTouch::Up_Right:
    case DirectionTouch::Down_Left: startRotation = -45; break;
    default: turn = false; break;  // Null keeps the effect's own rotation
    }
    // The angle goes to the particle system on the first child, not on the effect's root; an
    // effect without children appears unturned.
    if (turn && !copy->children().empty())
        if (auto* particles = copy->children().front()->getComponent<engine::ParticleSystem>())
            particles->startRotation = startRotation;
    world().destroy(*copy, 1.0f);
}

void EnemyController::GetDamage(DirectionTouch direction, int damage) {
    if (!animator || !stat) return;
    // Runs before the state is looked at, so the spark shows for every blow, even one that costs
    // nothing.
    SpawnEffectDamage(direction);
    switch (status) {
    case StatusState::Stunt: {
        battle::playSound("Sword Hit Body", 1.0f);
        // Being hit while stunned drops the pending attack direction.
        directionAttack = DirectionTouch::Null;
        speedAnimation = battle::timeScale();
        AnimationDirection::Instance().PlayDamageAnimation(*animator, direction);
        // A stunned guard keeps a quarter of the defence (integer division, toward zero).
        const int dealt = std::max(damage - stat->defense / 4, 1);
        // With damage 20 and defence 10 a stunned enemy loses 20 - 2 = 18, against 10 when caught
        // mid-action. The minimum of 1 means that a defence above the damage can never heal.
        stat->currentHp -= dealt;
        ShowDamage(dealt);
        break;
    }
    case StatusState::Normal:
        battle::playSound("Sword Hit Body", 1.0f);
        if (animator->IsName("Idle")) {
            status = StatusState::Block;
            // Only the blow that raises the guard starts this timer. Later ones find the state at
            // Block and merely reset its counter, which keeps a single timer running.
            startRoutine(WaitBlockToNormalState(4.0f));
            BlockReaction();
        } else {
            // Caught mid-action: the blow goes through, the animation plays on.
            const int dealt = std::max(damage - stat->defense, 1);
            stat->currentHp -= dealt;
            ShowDamage(dealt);
        }
        break;
    case StatusState::Block: BlockReaction(); break;
    default: break;  // Brake and Dead: the spark only
    }
}

void EnemyController::BlockReaction() {
    battle::playSound("Sword Hit Block", 1.0f);
    battle::playSound(battle::feedback::kGuardSound, 1.0f);
    battle::spawnAt(battle::feedback::kGuardSpark, pointDamageEffect ? pointDamageEffect.get() : &gameObject(), 0.3f);
    battle::spawnAtOrigin(battle::feedback::kBlockedText);
    directionAttack = DirectionTouch::Null;
    deleyBlockToNormal = 0;
    speedAnimation = battle::timeScale();
    animator->SetBool("IsBlock", true);
    animator->Play("BlockDamage");
    // Hands the player its own latest slash direction, so that the recoil fits the blow just
    // blocked.
    if (Controller* player = playerControl.get()) player->GetBlock(player->directionAttack);
}

void EnemyController::ShowDamage(int dealt) { battle::showDamageNumber("TextDamageEnemy", dealt); }
