#pragma once
// Answers a fighter's animation events: opens and closes the enemy's parry window, delivers
// blows to the other fighter, lets the player swipe again, plays sounds, and judges parries.
// The same component sits on both fighters and acts through the fighter on its own object.
#include <string>

#include "core/vocabulary.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class Controller;
class EnemyController;

class SendMessageWithAnimation : public engine::Component {
public:
    /// Enemy's event: its parry window opens.
    void CanBrakeAction();
    /// Enemy's event: its parry window closes.
    void CancelBrakeAction();
    /// Either fighter's event: this fighter's blow reaches the other one.
    void SendDamageToTarget();
    /// Player's event: swipes are read again.
    void PlayerCanSwipe();
    /// Either fighter's event: plays the named sound once at the sound registry.
    void PlaySound(std::string name);
    /// Player's event: a swipe answering the enemy's attack while its window is open is a parry.
    void PlayerBrakeAction();
    /// The parry rule: the player swipes the enemy's direction with up and down exchanged.
    static bool IsParry(DirectionTouch playerDirectionAttack, DirectionTouch enemyDirectionAttack);
    /// The one swipe that parries an attack from `enemyDirectionAttack` (Null for Null), without
    /// the parry's log line: for showing the answer on screen.
    static DirectionTouch ParryAnswer(DirectionTouch enemyDirectionAttack);

    void start() override;
    static void describe(engine::TypeBuilder<SendMessageWithAnimation>& t);

private:
    EnemyController* enemyControl = nullptr;
    Controller* playerControl = nullptr;
    bool isParry = false;
};
