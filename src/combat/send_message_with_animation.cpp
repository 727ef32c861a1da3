/*
 * Turns a fighter's animation events into changes on the two duelling controllers. The enemy's
 * swing opens and closes its parry window through a flag kept on EnemyController, and the player's
 * swing event tests that same flag through the player's linked enemy, so the component instances
 * need no link to each other. Directions and attack values are read when an event fires, not when
 * a swing starts. A parry counts towards a perfect one, plays its feedback, then clears the
 * enemy's direction.
 */
#include "combat/send_message_with_animation.h"

#include "combat/battle_calls.h"
#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/moveset.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "progress/equipment.h"

// The requests list the effects and sounds that PlayerBrakeAction asks for by name, so a name
// added there belongs here too. PlaySound's name arrives with its event instead.
void SendMessageWithAnimation::describe(engine::TypeBuilder<SendMessageWithAnimation>& t) {
    t.state("isParry", &SendMessageWithAnimation::isParry)
        .op("CanBrakeAction", &SendMessageWithAnimation::CanBrakeAction)
        .op("CancelBrakeAction", &SendMessageWithAnimation::CancelBrakeAction)
        .op("SendDamageToTarget", &SendMessageWithAnimation::SendDamageToTarget)
        .op("PlayerCanSwipe", &SendMessageWithAnimation::PlayerCanSwipe)
        .op("PlaySound", &SendMessageWithAnimation::PlaySound, engine::NameKind::Sound)
        .op("PlayerBrakeAction", &SendMessageWithAnimation::PlayerBrakeAction)
        .requests(engine::NameKind::Effect, "TextPerfectParry")
        .requests(engine::NameKind::Sound, "Sword Hit Block")
        .requests(engine::NameKind::Effect, battle::feedback::kParryFlash)
        .requests(engine::NameKind::Effect, battle::feedback::kParryText)
        .requests(engine::NameKind::Sound, battle::feedback::kParrySound);
}
SD_REGISTER_COMPONENT(SendMessageWithAnimation);

// Each handler tests the pointer it needs, so an object with one of the two controllers runs just
// that side's half of the events.
void SendMessageWithAnimation::start() {
    enemyControl = getComponent<EnemyController>();
    playerControl = getComponent<Controller>();
}

// The flag is assigned either way, so a heavy blow also shuts a window still open from an earlier
// blow.
void SendMessageWithAnimation::CanBrakeAction() {
    // A heavy blow opens no parry window.
    if (enemyControl) enemyControl->isBrakeAction = !Moveset::HeavyBlowOf(enemyControl);
}

void SendMessageWithAnimation::CancelBrakeAction() {
    if (enemyControl) enemyControl->isBrakeAction = false;
}

void SendMessageWithAnimation::SendDamageToTarget() {
    if (enemyControl) {
        if (isParry) {
            isParry = false;
        } else if (Controller* player = enemyControl->playerControl.get(); player && enemyControl->stat) {
            player->GetDamage(enemyControl->directionAttack, enemyControl->stat->attack);
        }
    }
    if (playerControl) {
        EnemyController* enemy = playerControl->enemyControl.get();
        Equipment* equipment = playerControl->equipment.get();
        // The player's damage comes from the equipment's status, not from a status of the player's
        // own; with no equipment the swing deals nothing.
        if (enemy && equipment && equipment->status)
            enemy->GetDamage(playerControl->directionAttack, equipment->status->attack);
    }
}

void SendMessageWithAnimation::PlayerCanSwipe() {
    if (playerControl) playerControl->isActiveGetDirection = true;
}

void SendMessageWithAnimation::PlaySound(std::string name) { battle::playSound(name, 1.0f); }

// Null on either side is never a parry, not even Null against Null.
bool SendMessageWithAnimation::IsParry(DirectionTouch playerDirectionAttack, DirectionTouch enemyDirectionAttack) {
    using D = DirectionTouch;
    switch (playerDirectionAttack) {
    case D::Up:
        if (enemyDirectionAttack != D::Down) return false;
        engine::log("Parry Effect");
        return true;
    case D::Down: return enemyDirectionAttack == D::Up;
    case D::Left: return enemyDirectionAttack == D::Left;
    case D::Right: return enemyDirectionAttack == D::Right;
    case D::Up_Left: return enemyDirectionAttack == D::Down_Left;
    case D::Down_Left: return enemyDirectionAttack == D::Up_Left;
    case D::Up_Right: return enemyDirectionAttack == D::Down_Right;
    case D::Down_Right: return enemyDirectionAttack == D::Up_Right;
    default: return false;
    }
}

// Must stay in step with IsParry. The mapping is its own inverse: Up_Left gives Down_Left, and
// Down_Left gives Up_Left.
DirectionTouch SendMessageWithAnimation::ParryAnswer(DirectionTouch enemyDirectionAttack) {
    using D = DirectionTouch;
    switch (enemyDirectionAttack) {
    case D::Up: return D::Down;
    case D::Down: return D::Up;
    case D::Left: return D::Left;
    case D::Right: return D::Right;
    case D::Up_Left: return D::Down_Left;
    case D::Down_Left: return D::Up_Left;
    case D::Up_Right: return D::Down_Right;
    case D::Down_Right: return D::Up_Right;
    default: return D::Null;
    }
}

// Both guards come before any change, so a late or wrong swipe leaves countParry as it was.
void SendMessageWithAnimation::PlayerBrakeAction() {
    if (!playerControl) return;
    Controller& player = *playerControl;
    EnemyController* enemy = player.enemyControl.get();
    if (!enemy || !enemy->isBrakeAction) return;  // the window is closed
    if (!IsParry(player.directionAttack, enemy->directionAttack)) return;
    engine::log("Parry");
    isParry = true;
    ++player.countParry;
    battle::playSound("Sword Hit Block", 1.0f);
    battle::playSound(battle::feedback::kParrySound, 1.0f);
    battle::spawnAt(battle::feedback::kParryFlash, enemy->pointDamageEffect ? enemy->pointDamageEffect.get() : &enemy->gameObject(), 0.3f);
    // The count already includes this parry. With amountPerfectParry at 3, two parries take the
    // lower branch and the third takes this one, which restarts the count at 0.
    if (player.countParry >= player.amountPerfectParry) {
        // The perfect parry: the same brake, bullet time and stun as the perfect dodge and block.
        if (enemy->animator) AnimationDirection::Instance().PlayReflectAnimation(*enemy->animator, enemy->directionAttack);
        player.countParry = 0;
        player.PerfectDefence("TextPerfectParry");
        enemy->directionAttack = DirectionTouch::Null;
    } else {
        battle::vibrate(world(), engine::Haptic::Parry);
        battle::bulletTime(1.0f);
        battle::spawnAtOrigin(battle::feedback::kParryText);
        if (enemy->animator) AnimationDirection::Instance().PlayReflectAnimation(*enemy->animator, enemy->directionAttack);
        // Cleared after the reflect animation, which is picked by this direction and would not
        // play for Null. Null also matches no swipe, so the same blow cannot be parried again.
        enemy->directionAttack = DirectionTouch::Null;
    }
}
