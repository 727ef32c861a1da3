#pragma once
// The enemy fighter: attacks from a random direction after a random pause, blocks the player's
// blows while idle, takes them when caught mid-action, takes heavier ones while stunned, and runs
// its guard, brake and stun timers.
#include <cstdint>
#include <string>

#include "core/vocabulary.h"
#include "platform/systems/animation.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class Controller;
class Moveset;

class EnemyController : public engine::Component {
public:
    std::string findPlayerName;
    /// The own animation speed factor at the start of each attack; it ramps back up to 1.
    float speedStartAnimationAttack = 0;
    float minDeleyAttack = 0;
    float maxDeleyAttack = 0;
    float stuntDuration = 0;
    /// Where the hit spark appears (position and orientation).
    engine::ObjectRef pointDamageEffect;
    /// This fighter's own animation speed factor (the game time scale multiplies it).
    float speedAnimation = 0;
    StatusState status = StatusState::Normal;
    /// The current attack can be parried (the window opened by the slash's animation events).
    bool isBrakeAction = false;
    engine::Animator* animator = nullptr;
    engine::Ref<Controller> playerControl;
    Status* stat = nullptr;
    /// Direction of the current attack; Null when none is pending.
    DirectionTouch directionAttack = DirectionTouch::Null;
    /// When the enemy carries a Moveset, it chooses the blows in place of the attack loop.
    Moveset* moveset = nullptr;

private:
    float deleyBlockToNormal = 0;  // seconds since the last blocked hit

public:
    /// Playback speed = speedAnimation x the game time scale.
    void UpdateSpeedAnimation();
    /// At 0 hit points: stops every routine, enters Dead, raises "IsDead" and plays "Dead".
    void CheckDeadStat();
    /// Looks the player up every frame; once found, starts the attack loop.
    engine::Routine FindPlayer();
    /// Guard broken by a perfect defence: Brake for `duration` seconds, then the stun.
    engine::Routine WaitBrakeToStuntState(float duration);
    /// Stunned for `duration` seconds, then back to Normal with the attack loop restarted.
    engine::Routine WaitStuntToNomalState(float duration);
    /// The guard drops `duration` seconds after the last blocked hit.
    engine::Routine WaitBlockToNormalState(float duration);
    /// Starts one slash in `direction`, slowed at first.
    void Attack(DirectionTouch direction);
    /// The hit spark at the damage point, turned by the blow's direction, gone after 1 s.
    void SpawnEffectDamage(DirectionTouch direction);
    /// The player's blow lands: blocked, taken or taken heavier, by the enemy's state.
    void GetDamage(DirectionTouch direction, int damage);

    void start() override;
    void update() override;
    static void describe(engine::TypeBuilder<EnemyController>& t);

private:
    /// One cycle of the attack loop: pause, wait for "Idle" with the guard down, attack, repeat.
    engine::Routine RandomDirectionAttack();
    /// Brings speedAnimation back up to 1 after an attack started slowed.
    engine::Routine IncreaseAnimateSpeed();
    void BlockReaction();
    /// The stun's sound, and its marker over the enemy for the stun's length.
    void ShowStun();
    void ShowDamage(int dealt);
};
